// hello-door: a small door on the installed door kit. It greets the caller,
// asks for a line, shows it back in colour, and ends on the Q key.
#include <wirekin/door.h>

#include <cstdint>
#include <string>

namespace {

constexpr const char* kHelp =
    "Usage: hello-door [/F | /L] [/N<node>] [/P<dir>] [--check]\n"
    "\n"
    "A small door: greets the caller, asks a question, ends on Q.\n"
    "Files: HELLO.CTL (control file), the BBS drop file named by its BBSTYPE.\n";

}  // namespace

int main(int argc, char** argv) {
    // --help, --version, and exit code 2 for any other word beginning with "-".
    const int code = program_options(argc, argv, {"hello-door", kHelp, {"--check"}, "1.0"});
    if (code >= 0) return code;
    door_set_command_line(argc, argv);         // the kit's parameters; "--check"
    door_set_login_title("Hello Door");        // the local login box names this door
    door_session.program_name = "Hello Door";  // the status line names it too
    door_start("HELLO.CTL");                   // control file, drop file, the caller's line
    door_session.local_ansi = 1;               // local screen through the ANSI interpreter

    door_clear_screen();
    door_set_color(14, 1);
    door_write_line(" Hello Door ");
    door_set_color(7, 0);
    door_write_line();
    door_write_line("Hello, " + door_session.user_first_name.str() + ".");
    door_output << "You have " << door_minutes_left() << " minutes left.";
    door_write_line();
    door_write("What is your favourite colour? ");
    const std::string colour = door_read_line(30);
    door_set_color(11, 0);
    door_write_line("So it is " + (colour.empty() ? std::string("a secret") : colour) + ".");
    door_set_color(7, 0);
    door_write_line();
    door_write("Press Q to return to the BBS.");
    std::uint8_t key = 0;
    while (key != 'Q' && key != 'q') door_read_key(key);
    door_write_line();
    door_write_line("Goodbye.");
    return 0;  // the kit's exit procedure closes the line
}
