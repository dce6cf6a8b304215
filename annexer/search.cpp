// The program search over a drive's tree, with the sysop's confirmation of each
// find.

#include "annexer/search.h"

#include <vector>

#include "annexer/igm_data.h"
#include "annexer/installer_state.h"
#include "annexer/screen.h"
#include "common/dos_list.h"
#include "common/dos_path.h"
#include "common/dos_walk.h"
#include "console/console.h"

namespace {

constexpr std::size_t kMaxDirText = 79;

void cut_dir_text(std::string& s) {
    if (s.size() > kMaxDirText) s.resize(kMaxDirText);
}

bool find_confirmed() {
    return !(installer.search_result == kResultNull);
}

// Shows one find with its full path; true when the sysop takes it.
bool offer_find(const std::string& dir, const std::string& name) {
    con_text_color(14);
    con_write_line();
    con_write("      Found: ");
    con_text_color(7);
    con_write_line(dir + name);
    con_text_color(15);
    con_write_line("      Is this the correct EXE? (Y/N)");
    return read_choice('Y', 'N') == 'Y';
}

// The wildcard the listing of a directory text uses: "*.*" behind it, cut
// with it to 79 characters, so a long path lists less or nothing.
std::string listing_pattern(const std::string& dir) {
    std::string pattern = dir + "*.*";
    cut_dir_text(pattern);
    return pattern.substr(dir.size());
}

void search_listing(const std::string& dir, const DosWalkDir& open_dir, std::string_view pattern);

// Goes into one subdirectory of an open listing, as find_program(dir + name).
// A path that would be cut to 79 characters is not entered: its cut form
// names some other place, and may even name this directory again.
void enter_dir(const std::string& dir, const DosWalkDir& parent, const DosDirEntry& e) {
    std::string child = dir + e.name;
    if (child.size() > kMaxDirText || find_confirmed()) return;
    if (child.back() != '\\') child.push_back('\\');
    if (child.size() > kMaxDirText) return;
    const std::string pattern = listing_pattern(child);
    if (pattern.empty()) return;
    DosWalkDir sub;
    if (dos_walk_enter(parent, e, sub)) search_listing(child, sub, pattern);
}

// Depth first in listing order; ends at the first find the sysop confirms.
void search_listing(const std::string& dir, const DosWalkDir& open_dir, std::string_view pattern) {
    int error = 0;
    const std::vector<DosDirEntry> entries = dos_list_at(open_dir.fd.get(), open_dir.real, pattern,
                                                         DosListDetail::kNamesAndKinds, error);
    const std::string_view target = installer.search_target.view();
    for (const DosDirEntry& e : entries) {
        if ((e.attr & kDosAttrDirectory) != 0 && e.name[0] != '.') {
            enter_dir(dir, open_dir, e);
            if (find_confirmed()) return;
        } else if (text_contains(e.name, target) && offer_find(dir, e.name)) {
            installer.search_result = dir;
            return;
        }
    }
}

// Splits a listing path into its directory part and its wildcard.
void split_pattern(const std::string& path, std::string& dir_part, std::string& wildcard) {
    std::size_t at = path.find_last_of("\\/");
    if (at == std::string::npos) {
        at = path.size() >= 2 && path[1] == ':' ? 1 : std::string::npos;
    }
    dir_part = at == std::string::npos ? std::string() : path.substr(0, at + 1);
    wildcard = at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

void find_program(std::string_view start) {
    std::string dir = search_start_form(start);
    cut_dir_text(dir);
    if (find_confirmed()) return;
    if (dir.empty() || dir.back() != '\\') {
        dir.push_back('\\');
        cut_dir_text(dir);
    }
    std::string path = dir + "*.*";
    cut_dir_text(path);
    std::string dir_part, wildcard;
    split_pattern(path, dir_part, wildcard);
    if (wildcard.empty()) return;
    DosWalkDir top;
    if (dos_walk_open(dir_part, top)) search_listing(dir, top, wildcard);
}
