// DOS names from arbitrary bytes: the split into directory, base and
// extension, wildcard matching, and resolution on a fixed temporary tree
// (two mapped drives, mixed case, a symbolic link loop) that no name may
// lead out of, and names from data files held inside their drive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/dos_error.h"
#include "common/dos_path.h"

namespace {

std::string g_root;

void remove_tree() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(g_root, ignored);
}

void make_tree() {
    char templ[] = "/tmp/fuzz-dos-names-XXXXXX";
    if (::mkdtemp(templ) == nullptr) std::abort();
    g_root = std::filesystem::canonical(templ).string();
    std::atexit(remove_tree);
    namespace fs = std::filesystem;
    fs::create_directories(g_root + "/Dos/Games/Wirekin");
    fs::create_directories(g_root + "/Dos/bbs/NODE1");
    fs::create_directories(g_root + "/Other");
    for (const char* f : {"/Dos/Games/Wirekin/Player.Dat", "/Dos/Games/Wirekin/GROUPS.DAT",
                          "/Dos/bbs/NODE1/door.sys", "/Other/readme"}) {
        std::FILE* out = std::fopen((g_root + f).c_str(), "w");
        if (out == nullptr) std::abort();
        std::fclose(out);
    }
    fs::create_symlink("loop", g_root + "/Dos/loop");
    ::setenv("WIREKIN_DRIVES", ("C=" + g_root + "/Dos;d=" + g_root + "/Other").c_str(), 1);
    fs::current_path(g_root + "/Dos/Games");
}

bool known_error(int e) {
    return e == 0 || e == kDosFileNotFound || e == kDosPathNotFound || e == kDosTooManyOpenFiles ||
           e == kDosAccessDenied || e == kDosDiskRead;
}

void check_split(std::string_view name) {
    const DosNameParts p = dos_split(name);
    if (p.dir + p.base + p.ext != name) std::abort();
    if (p.base.find_first_of("\\/:") != std::string::npos) std::abort();
    if (!p.ext.empty() && (p.ext[0] != '.' || p.ext.find_first_of(".\\/:", 1) != std::string::npos))
        std::abort();
    if (!p.dir.empty() && std::string_view("\\/:").find(p.dir.back()) == std::string_view::npos)
        std::abort();
}

void check_wildcard(std::string_view name, std::string_view pattern) {
    const bool m = dos_wildcard_match(name, pattern);
    if (m != dos_wildcard_match(ascii_upper(name), ascii_upper(pattern))) std::abort();
    if (!dos_wildcard_match(name, name) || !dos_wildcard_match(name, "*.*")) std::abort();
}

// A name that resolves lands inside the tree; an existing one really exists,
// a creatable one has an existing directory.
void check_resolve(std::string name, bool for_create) {
    if (!name.empty() && name[0] == '/') name.insert(0, "C:");  // keep host paths in the tree
    const DosResolved r = dos_resolve(name, for_create);
    if (!known_error(r.error)) std::abort();
    if (r.error != 0) {
        if (!r.host.empty()) std::abort();
        return;
    }
    if (!r.host.starts_with(g_root + "/")) std::abort();
    struct stat st {};
    const std::string must_exist = for_create ? r.host.substr(0, r.host.find_last_of('/')) : r.host;
    if (::lstat(must_exist.c_str(), &st) != 0) std::abort();
}

// A name from a data file never leaves the drive it starts in, even as a
// host path or through "..": what resolves lies below its confine, which is
// a drive's root.
void check_resolve_data(std::string_view base, std::string_view name) {
    const DosResolved r = dos_resolve_data(base, name, true);
    if (!known_error(r.error)) std::abort();
    if (r.error != 0) return;
    if (r.confine != g_root + "/Dos" && r.confine != g_root + "/Other") std::abort();
    if (!dos_within(r.confine, r.host)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_root.empty()) make_tree();
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto cut = all.find('\n');
    const std::string_view name = all.substr(0, cut);
    const std::string_view pattern = cut == std::string_view::npos ? "" : all.substr(cut + 1);
    check_split(name);
    check_wildcard(name, pattern);
    if (name.size() <= 200) {
        check_resolve(std::string(name), false);
        check_resolve(std::string(name), true);
        check_resolve_data("", name);
        check_resolve_data("C:\\GAMES\\", name);
    }
    return 0;
}
