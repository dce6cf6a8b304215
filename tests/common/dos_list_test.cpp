// Directory listings in the DOS view.

#include "common/dos_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/dos_error.h"
#include "tests/common/temp_tree.h"

namespace {

// Checks directory listing through an already open descriptor, dos_list_at, against both the
// path-based dos_list_host and lists written out by hand. The fixture fills one directory with
// plain, hidden, linked and dangling entries and keeps fd open on it through the test body. Seen
// copies the fields that matter out of each DosDirEntry, so that two whole listings, order
// included, can be compared in one step. The last test leaves the fixture aside and lists the
// host's real root and /proc.
struct Seen {
    std::string name;
    std::string host_path;
    std::uint8_t attr;
    std::uint64_t size;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<DosDirEntry>& entries) {
    std::vector<Seen> out;
    for (const DosDirEntry& e : entries) out.push_back({e.name, e.host_path, e.attr, e.size});
    return out;
}

// A directory with every kind of entry the DOS view treats apart.
class DosListAt : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.mkdir("d/Sub");
        tree.mkdir("d/.cfg");
        tree.write("d/game.exe", "12345");
        tree.write("d/.hidden", "");
        tree.write("d/Data.DAT", "ab");
        std::filesystem::create_symlink(tree.path("d/game.exe"), tree.path("d/alias.exe"));
        // A link from d back to itself. Neither this nor the dangling link may appear in a
        // listing, while the link to a file does.
        std::filesystem::create_directory_symlink(tree.path("d"), tree.path("d/loop"));
        std::filesystem::create_symlink(tree.path("none"), tree.path("d/dangling"));
        fd = ::open(tree.path("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { ::close(fd); }
    TempTree tree;
    int fd = -1;
};

TEST_F(DosListAt, FullDetailIsWhatTheHostListingGives) {
    int error = -1;
    // The error starts at -1, so finding 0 afterwards proves that the call set it.
    const auto at = dos_list_at(fd, tree.path("d"), "*.*", DosListDetail::kFull, error);
    EXPECT_EQ(error, 0);
    const auto host = dos_list_host(tree.path("d"), "*.*", error);
    EXPECT_EQ(seen(at), seen(host));
    const std::string d = tree.path("d") + "/";
    const std::uint8_t file = kDosAttrArchive, dir = kDosAttrDirectory, hid = kDosAttrHidden;
    // Mode 0444 does not keep root from writing, so the read-only bit is expected only when the
    // tests run as another user. The chmod comes after the comparison above, so only the last
    // listing meets the changed mode.
    const std::uint8_t ro = ::geteuid() == 0 ? 0 : kDosAttrReadOnly;
    ::chmod(tree.path("d/Data.DAT").c_str(), 0444);
    // Six of the eight entries made in SetUp remain. They are sorted by DOS name, with "." before
    // the letters, and host_path keeps the host's spelling. ALIAS.EXE has size 5, that of the file
    // it points to.
    const std::vector<Seen> want = {
        {".CFG", d + ".cfg", static_cast<std::uint8_t>(dir | hid), 0},
        {".HIDDEN", d + ".hidden", static_cast<std::uint8_t>(file | hid), 0},
        {"ALIAS.EXE", d + "alias.exe", file, 5},
        {"DATA.DAT", d + "Data.DAT", static_cast<std::uint8_t>(file | ro), 2},
        {"GAME.EXE", d + "game.exe", file, 5},
        {"SUB", d + "Sub", dir, 0},
    };
    EXPECT_EQ(seen(dos_list_at(fd, tree.path("d"), "*.*", DosListDetail::kFull, error)), want);
}

// Names and kinds only: the same entries, the same directory and hidden
// bits, but no sizes and no read-only bit.
TEST_F(DosListAt, NamesAndKindsLeaveSizesOut) {
    int error = -1;
    const auto full = dos_list_at(fd, tree.path("d"), "*.*", DosListDetail::kFull, error);
    const auto lean = dos_list_at(fd, tree.path("d"), "*.*", DosListDetail::kNamesAndKinds, error);
    EXPECT_EQ(error, 0);
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(lean.size(), full.size());
    for (std::size_t i = 0; i < lean.size(); ++i) {
        EXPECT_EQ(lean[i].name, full[i].name);
        EXPECT_EQ(lean[i].host_path, full[i].host_path);
        EXPECT_EQ(lean[i].attr, full[i].attr & ~kDosAttrReadOnly) << lean[i].name;
        EXPECT_EQ(lean[i].size, 0u);
    }
}

TEST_F(DosListAt, DescriptorStaysOpenAndIsReadFromItsStart) {
    int error = -1;
    const auto first = dos_list_at(fd, tree.path("d"), "*.EXE", DosListDetail::kFull, error);
    // The read position of a directory belongs to the open descriptor. Were it left at the end by
    // the first call, this second listing would come back empty.
    const auto again = dos_list_at(fd, tree.path("d"), "*.EXE", DosListDetail::kFull, error);
    EXPECT_EQ(seen(first), seen(again));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(dos_host_name(first[1]), "game.exe");
    const auto dirs = dos_list_at(fd, tree.path("d"), "SUB", DosListDetail::kNamesAndKinds, error);
    ASSERT_EQ(dirs.size(), 1u);
    // The host is case-sensitive, so openat needs the spelling "Sub"; the DOS name "SUB" would not
    // be found there.
    const std::string name(dos_host_name(dirs[0]));
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(sub, 0);
    if (sub >= 0) ::close(sub);
}

// All three files have the DOS name SUB.TXT, so that name alone cannot order them. The host names
// decide by byte value: "U" (0x55) sorts before "u" (0x75), and "S" before "s".
TEST_F(DosListAt, NamesDifferingOnlyInCaseKeepOneOrder) {
    tree.write("d/sub.txt", "");
    tree.write("d/SUB.TXT", "");
    tree.write("d/Sub.Txt", "");
    int error = -1;
    const auto entries = dos_list_at(fd, tree.path("d"), "SUB.TXT", DosListDetail::kFull, error);
    std::vector<std::string> names;
    for (const auto& e : entries) names.emplace_back(dos_host_name(e));
    EXPECT_EQ(names, (std::vector<std::string>{"SUB.TXT", "Sub.Txt", "sub.txt"}));
}

TEST(DosListPseudo, RootListsNoPseudoFileSystemsAndTheyListNothing) {
    const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    int error = -1;
    const auto top = dos_list_at(root, "/", "*.*", DosListDetail::kNamesAndKinds, error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(top.empty());
    for (const auto& e : top) {
        EXPECT_TRUE(e.name != "PROC" && e.name != "SYS" && e.name != "DEV") << e.name;
    }
    ::close(root);
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    // The descriptor itself is valid, so the refusal comes from what the directory is and not from
    // a failed open.
    EXPECT_TRUE(dos_list_at(proc, "/proc", "*.*", DosListDetail::kFull, error).empty());
    EXPECT_EQ(error, kDosPathNotFound);
    ::close(proc);
    for (const char* path : {"/proc", "/proc/self", "/sys", "/dev/pts"}) {
        EXPECT_TRUE(dos_is_pseudo_fs(path)) << path;
    }
    // A match needs whole path components from the root: "/procs" merely begins with the same
    // letters, and "/srv/dev" has the name further down.
    for (const char* path : {"/", "/procs", "/devices", "/srv/dev"}) {
        EXPECT_FALSE(dos_is_pseudo_fs(path)) << path;
    }
}

}  // namespace
