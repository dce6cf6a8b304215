#pragma once
// The three drivers as the front end sees them: one operations table each.

#include "doorkit/comm/com.h"

extern const ComDriverOps com_internal_ops;
extern const ComDriverOps com_fossil_ops;
extern const ComDriverOps com_digi_ops;
