#pragma once
// The installer's main menu and the program's main routine.

// Draws the menu and runs S, I and U until Q.
void main_menu();

// The whole program: --help, --version or a usage error, else the installer;
// the exit code.
int annexer_main(int argc, char** argv);
