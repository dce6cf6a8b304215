#pragma once
// DOS error numbers and the run-time error report that ends a program after
// an unchecked file failure: "Runtime error N at LOCATION." with exit code N.

#include <string>
#include <string_view>

enum DosError : int {
    kDosOk = 0,
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,  // also an unmapped drive
    kDosTooManyOpenFiles = 4,
    kDosAccessDenied = 5,  // also a read-only file system
    kDosDiskRead = 100,    // also a short or partial record
    kDosDiskWrite = 101,   // also disk full
    kDosFileNotOpen = 103,
    kDosInvalidNumeric = 106,
};

// Maps an errno value to the DOS error number a program reports for it.
int dos_error_from_errno(int err, bool writing = false);

// "Runtime error 2 at PLAYER.DAT (open)."
std::string runtime_error_text(int code, std::string_view file, std::string_view operation);

// Ends the program with the report and exit code `code`.
[[noreturn]] void runtime_error(int code, std::string_view file, std::string_view operation);

// The console installs a sink that shows the report on screen, runs the exit
// procedures, restores the terminal, repeats the report on standard error and
// exits. Without one the report goes to standard error and the process exits.
using RuntimeErrorSink = void (*)(int code, const std::string& report);
void set_runtime_error_sink(RuntimeErrorSink sink);
