#pragma once
// The door's command line: the stored parameters (as a DOS program's
// parameters 1 to n) and the slash parameters B, C, F, H, L, M, N, P, R, V, W.

#include <string>
#include <string_view>
#include <vector>

// Replaces the stored parameters (door_set_command_line fills them).
void ctl_set_parameters(std::vector<std::string> params);
int ctl_param_count();
// Parameter n, counted from 1; empty when there is no such parameter.
std::string ctl_param(int n);

// Clears the login override, drop_path and ctl_name_suffix, then applies
// every stored parameter in order.
void ctl_parse_command_line();
// Applies one parameter; anything but "/" and a letter is ignored.
void ctl_apply_parameter(std::string_view param);
