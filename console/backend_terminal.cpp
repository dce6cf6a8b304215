// The terminal back end (being built): falls back to plain for now.

#include "console/con_internal.h"

ConBackendOps* con_terminal_backend() {
    return nullptr;
}
