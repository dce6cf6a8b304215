// Host errors mapped to DOS error numbers, and the run-time error report.

#include "common/dos_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/file_cleanup.h"
#include "common/visible_text.h"

namespace {

RuntimeErrorSink g_sink = nullptr;

}  // namespace

// DOS knows a handful of failures; every host errno lands on the nearest one.
int dos_error_from_errno(int err, bool writing) {
    switch (err) {
        case 0:
            return kDosOk;
        case ENOENT:
            return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return kDosAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDosDiskWrite;
        case EBADF:
            return kDosFileNotOpen;
        default:
            return writing ? kDosDiskWrite : kDosDiskRead;
    }
}

std::string runtime_error_text(int code, std::string_view file, std::string_view operation) {
    std::string text = "Runtime error " + std::to_string(code) + " at ";
    // The name may come from a data file: shown on the screen and on
    // standard error, its control characters must not act on the terminal.
    text.append(visible_text(file));
    if (!operation.empty()) {
        text.append(" (");
        text.append(operation);
        text.append(")");
    }
    text.append(".");
    return text;
}

// Half-written replacement files go before anything else happens, so that no
// way out of the program leaves one behind.
[[noreturn]] void runtime_error(int code, std::string_view file, std::string_view operation) {
    const std::string report = runtime_error_text(code, file, operation);
    file_cleanup_run();
    if (g_sink != nullptr) g_sink(code, report);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", report.c_str());
    std::exit(code);
}

void set_runtime_error_sink(RuntimeErrorSink sink) {
    g_sink = sink;
}
