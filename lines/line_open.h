#pragma once
// Opening a line from its VESTRA_COM<n> value (lines/line.h names the forms).

#include <memory>
#include <string>
#include <string_view>

#include "lines/line.h"

// Opens a line from a VESTRA_COM<n> value; on failure gives nullptr and sets
// error to the reason (for example "connection refused").
std::unique_ptr<Line> line_open(std::string_view value, std::string& error);
