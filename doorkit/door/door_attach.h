#pragma once
// The door's attached consoles: where it serves its local screen (from
// WIREKIN_ATTACH_DIR, ATTACHDIR or the default directories), and what the
// consoles' list shows of the session.

// Starts serving unless ATTACH OFF; problems are reported and the door goes on.
void door_attach_start();
