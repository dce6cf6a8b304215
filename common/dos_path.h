#pragma once
// The one place where DOS names (PLAYER.DAT, C:\BBS\NODE1\, \GAMES) become
// host paths. `\` and `/` both separate; a name starting with `/` and no
// drive is a host path as it stands; drive letters map through
// WIREKIN_DRIVES ("C=/srv/dos;D=/mnt/d", unset: C is /); every component is
// looked up without regard to letter case, exact match first.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct DosResolved {
    DosResolved() = default;
    DosResolved(std::string host_path, int dos_error)
        : host(std::move(host_path)), error(dos_error) {}

    std::string host;  // host path (empty on error)
    int error = 0;     // DOS error number, 0 when found (or creatable)
    // The real directory a write must stay inside (symbolic links that lead
    // out of it are not followed for a write); empty: no bound.
    std::string confine;
};

// Resolves an existing file or directory. With for_create the last component
// may be missing: the host path then spells it as the program does (and a
// differently cased existing file is the one replaced). For the names the
// sysop gives and the programs' own fixed names.
DosResolved dos_resolve(std::string_view dos_name, bool for_create = false);

// Resolves a name taken from a game data file, which must stay inside a
// mapped drive. base_dir (a directory the sysop chose, as a DOS name) is
// where the name starts; empty: the name alone, from the working directory.
// ".." never climbs above the root of the drive that holds the start, or
// above the start when no drive holds it; a host path ("/..."), an unmapped
// drive and a root no drive maps are error 3. confine is that top directory.
DosResolved dos_resolve_data(std::string_view base_dir, std::string_view name,
                             bool for_create = false);

// The deepest mapped drive whose directory holds a real path, or 0.
char dos_drive_holding(const std::string& real_path);
// True when the real path real_path is root or lies below it.
bool dos_within(const std::string& root, const std::string& real_path);

// The drive letter whose mapped directory holds the working directory
// (deepest such), else 'C'. "X:NAME" starts in the working directory when
// the process is inside drive X, else at X's root.
char dos_current_drive();
// Host directory of a mapped drive, or empty when the drive does not exist.
std::string dos_drive_root(char drive);

// DOS attribute bits of a listing entry.
inline constexpr std::uint8_t kDosAttrReadOnly = 0x01;
inline constexpr std::uint8_t kDosAttrHidden = 0x02;
inline constexpr std::uint8_t kDosAttrSystem = 0x04;
inline constexpr std::uint8_t kDosAttrVolume = 0x08;
inline constexpr std::uint8_t kDosAttrDirectory = 0x10;
inline constexpr std::uint8_t kDosAttrArchive = 0x20;

struct DosDirEntry {
    std::string name;       // as DOS shows it: in capitals
    std::string host_path;  // the real path on the host
    std::uint8_t attr = 0;
    std::uint64_t size = 0;
};

// Lists a directory in the DOS view, sorted by name: names in capitals,
// "." and ".." left out, symbolic links to directories not listed as
// directories, nothing under /proc, /sys or /dev. pattern is a DOS wildcard
// ("*.*", "*.EXE", "PLAYER.DAT"); entries match case-insensitively. error is
// set to a DOS error number when the directory cannot be read.
std::vector<DosDirEntry> dos_list(std::string_view dos_dir, std::string_view pattern, int& error);
// The same for a directory already resolved to a host path.
std::vector<DosDirEntry> dos_list_host(const std::string& host_dir, std::string_view pattern,
                                       int& error);

bool dos_file_exists(std::string_view dos_name);

// A name against a DOS wildcard, without regard to letter case: base and
// extension match apart; '?' takes one character (or the end of the part),
// '*' the rest of the part; "*.*" and "*" match every name.
bool dos_wildcard_match(std::string_view name, std::string_view pattern);

// Splits a DOS path into directory (with its trailing separator), base name
// and extension (with its dot): "C:\X\WIREKIN.CTL" -> "C:\X\", "WIREKIN", ".CTL".
struct DosNameParts {
    std::string dir, base, ext;
};
DosNameParts dos_split(std::string_view dos_name);
