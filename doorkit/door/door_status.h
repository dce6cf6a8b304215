#pragma once
// The sysop's side of a running door: the status row and help line on the
// bottom row of the local screen, chat with the caller, and the eject
// message. door_sysop_key and door_status_line are declared in door.h.

// F1: the help line on the status row; a second F1 lets the next refresh
// put the full status row back.
void door_help_line();
// A refresh of the status line now would change it: the clock shows another
// second, or the full row is to be put back.
bool door_status_stale();
// F2: chat in rows 19-24 on both sides until the sysop presses ESC.
void door_chat();
// Row management of the chat area: rows 19-24 as two blocks of three rows.
void door_chat_scroll(bool new_line);
// F10: the eject message to both sides; the caller then ends the program.
void door_eject();
