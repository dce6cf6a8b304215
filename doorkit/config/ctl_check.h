#pragma once
// What "--check" prints: the files the configuration read, then one
// "name: value" line per session field that the configuration sets.

#include <string>

std::string ctl_check_report();
