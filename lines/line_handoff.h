#pragma once
// A line that the BBS names in its drop file rather than in VESTRA_COM<n>,
// and whether a handed-over descriptor can carry a caller.

#include <string>

// The line of port n when VESTRA_COM<n> is unset, in place of the device:
// a value such as "fd:7" for the handle a drop file names. Empty: the device.
void line_set_fallback(int n, std::string value);
std::string line_fallback(int n);
// VESTRA_COM<n> is in the environment (it then wins over any fallback).
bool line_value_set_explicitly(int n);
// The descriptor was handed to the program at start and can carry a caller
// both ways (a connected stream socket, or a terminal open for reading and
// writing); otherwise false with the reason, which names the descriptor: not
// open, a pipe, a listening socket, a file, a directory, a device that is no
// terminal.
bool line_handle_usable(int fd, std::string& reason);
