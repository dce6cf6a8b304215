// Whole-file replacement under faults: stale temporaries of killed writers,
// ownership, special files where a data file belongs, signals before the
// commit, and writes that a symbolic link would lead out of their drive.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "common/dos_error.h"
#include "common/file_cleanup.h"
#include "common/record_file.h"
#include "common/safe_file.h"
#include "common/temp_name.h"
#include "common/text_file.h"
#include "tests/common/temp_tree.h"

namespace {

std::set<std::string> names(const TempTree& tree, const std::string& rel = ".") {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(tree.path(rel)))
        out.insert(e.path().filename().string());
    return out;
}

// A process id that belonged to a process that has ended.
pid_t dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Both kinds of temporary: unnamed (O_TMPFILE) and named.
class SafeFileBothKinds : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { safe_file_force_named(GetParam()); }
    void TearDown() override {
        safe_file_force_named(false);
        safe_file_set_stop_hooks(nullptr, nullptr);
    }
    TempTree tree;
};

INSTANTIATE_TEST_SUITE_P(Kinds, SafeFileBothKinds, ::testing::Values(false, true),
                         [](const auto& kind) { return kind.param ? "Named" : "Unnamed"; });

TEST(TempName, OnlyTheExactFormOfTheSameFileIsATemporaryOfIt) {
    const std::string made = temp_name_make("GROUPS.NEW", 4321);
    pid_t pid = 0;
    ASSERT_TRUE(temp_name_parse(made, "GROUPS.NEW", pid));
    EXPECT_EQ(pid, 4321);
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {".GROUPS.NEW.tmp77-aZ09xy", true},
        {".GROUPS.NEW.tmp77-aZ09x", false},    // tag too short
        {".GROUPS.NEW.tmp77-aZ09xyz", false},  // too long
        {".GROUPS.NEW.tmp77-aZ0.xy", false},   // not a tag character
        {".GROUPS.NEW.tmp-aZ09xy", false},     // no process id
        {".GROUPS.NEW.tmp7a-aZ09xy", false},
        {".GROUPS.NEW.tmp0-aZ09xy", false},
        {"GROUPS.NEW.tmp77-aZ09xy", false},    // not hidden
        {".GROUPS.NE.tmp77-aZ09xy", false},    // another file's
        {".GROUPS.NEWX.tmp77-aZ09xy", false},  // another file's
        {".GROUPS.NEW.Q3xYz1", false},         // the old form carries no owner
        {".GROUPS.NEW.tmp77-aZ09xy.tmp5-abcdef", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(temp_name_parse(c.name, "GROUPS.NEW", pid), c.ours) << c.name;
}

// Only a temporary of the same file whose writer has gone and whose lock
// nobody holds is removed; a live writer's file and every other name stay.
TEST_P(SafeFileBothKinds, BeginRemovesOnlyStaleTemporariesOfTheSameFile) {
    const pid_t gone = dead_pid();
    const std::string g = std::to_string(gone);
    const pid_t parent = ::getppid();  // alive, and not this process
    const std::string stale = ".GROUPS.NEW.tmp" + g + "-aaaaaa";
    const std::string locked =
        ".GROUPS.NEW.tmp" + g + "-bbbbbb";  // a writer in another pid namespace
    const std::string live = ".GROUPS.NEW.tmp" + std::to_string(parent) + "-cccccc";
    const std::string own = ".GROUPS.NEW.tmp" + std::to_string(::getpid()) + "-dddddd";
    const std::string kept[] = {locked,
                                live,
                                own,
                                ".OTHER.NEW.tmp" + g + "-aaaaaa",
                                ".GROUPS.NEW.Q3xYz1",
                                "GROUPS.NEW.tmp" + g + "-aaaaaa",
                                ".GROUPS.NEW.tmp" + g + "-aaaaaaa"};
    tree.write(stale, "half");
    for (const std::string& name : kept) tree.write(name, "keep");
    const int lock_fd = ::open(tree.path(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    // The lock is held by another open file description, as a writer's is.
    safe_replace_file("GROUPS.NEW", "new");
    ::close(lock_fd);
    std::set<std::string> expect(std::begin(kept), std::end(kept));
    expect.insert("GROUPS.NEW");
    EXPECT_EQ(names(tree), expect);
    EXPECT_EQ(tree.read("GROUPS.NEW"), "new");
}

// A writer killed before it locked its new temporary leaves it under the
// unlocked name: the next writer removes that too, by the same rule.
TEST_P(SafeFileBothKinds, AStaleUnlockedTemporaryIsRemovedToo) {
    const std::string stale = temp_name_unlocked(temp_name_make("GROUPS.NEW", dead_pid()));
    const std::string live = temp_name_unlocked(temp_name_make("GROUPS.NEW", ::getppid()));
    EXPECT_NE(stale.find(".new"), std::string::npos);
    tree.write(stale, "half");
    tree.write(live, "keep");
    safe_replace_file("GROUPS.NEW", "new");
    EXPECT_EQ(names(tree), (std::set<std::string>{"GROUPS.NEW", live}));
}

// A named temporary carries this process's id; an unnamed one shows nowhere.
TEST_P(SafeFileBothKinds, WhileWritingOnlyANamedTemporaryIsSeen) {
    SafeFileWriter w;
    w.begin("CONFIG.FIL");
    w.write(std::string(2 << 20, 'x'));
    const std::set<std::string> seen = names(tree);
    if (GetParam()) {
        ASSERT_EQ(seen.size(), 1u);
        pid_t pid = 0;
        EXPECT_TRUE(temp_name_parse(*seen.begin(), "CONFIG.FIL", pid));
        EXPECT_EQ(pid, ::getpid());
    } else {
        EXPECT_TRUE(seen.empty());
    }
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(names(tree), std::set<std::string>{"CONFIG.FIL"});
}

// Whoever looks at the temporary while it is renamed finds it locked, so
// another writer's removal of stale temporaries leaves it alone.
TEST_P(SafeFileBothKinds, TheTemporaryIsLockedUntilItsRename) {
    static TempTree* shared_tree = nullptr;
    static int looks = 0;
    shared_tree = &tree;
    looks = 0;
    safe_file_set_stop_hooks(
        [] {
            for (const std::string& name : names(*shared_tree)) {
                pid_t pid = 0;
                if (!temp_name_parse(name, "CONFIG.FIL", pid)) continue;
                const int fd = ::open(shared_tree->path(name).c_str(), O_RDONLY | O_CLOEXEC);
                EXPECT_GE(fd, 0);
                EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << name << " is not locked";
                ::close(fd);
                ++looks;
            }
            return false;
        },
        nullptr);
    SafeFileWriter w;
    w.begin("CONFIG.FIL");
    w.write("new");
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(tree.read("CONFIG.FIL"), "new");
}

// The replaced file is a new inode: a hard link keeps the old content. Its
// owner, group and mode are the old file's.
TEST_P(SafeFileBothKinds, ReplacementKeepsOwnerGroupAndModeInANewInode) {
    tree.write("CONFIG.FIL", "old");
    ::chmod(tree.path("CONFIG.FIL").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(tree.path("CONFIG.FIL").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::link(tree.path("CONFIG.FIL").c_str(), tree.path("OLD.LNK").c_str()), 0);
    struct stat before {};
    ::stat(tree.path("CONFIG.FIL").c_str(), &before);
    safe_replace_file("CONFIG.FIL", "new");
    struct stat after {};
    ::stat(tree.path("CONFIG.FIL").c_str(), &after);
    EXPECT_EQ(tree.read("CONFIG.FIL"), "new");
    EXPECT_EQ(tree.read("OLD.LNK"), "old");
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (!root) GTEST_SKIP() << "a change of owner needs root";
}

// A signal or Break that has come before the commit: nothing is committed.
TEST_P(SafeFileBothKinds, AStopPendingAtCommitKeepsTheOldFile) {
    tree.write("GROUPS.NEW", "old");
    static int acted = 0;
    acted = 0;
    safe_file_set_stop_hooks([] { return true; }, [] { ++acted; });
    SafeFileWriter w;
    w.begin("GROUPS.NEW");
    w.write("new");
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(tree.read("GROUPS.NEW"), "old");
    EXPECT_EQ(names(tree), std::set<std::string>{"GROUPS.NEW"});
}

// A termination signal that is pending (its handler not yet run) counts too;
// unblocked after the temporary is gone, it ends the program as it would.
// A writer killed outright leaves a named temporary that the next writer of
// the same file removes.
TEST_P(SafeFileBothKinds, APendingTerminationSignalIsSeenAndEndsTheProgram) {
    tree.write("GROUPS.NEW", "old");
    EXPECT_EXIT(
        {
            SafeFileWriter w;
            w.begin("GROUPS.NEW");
            w.write(std::string(2 << 20, 'n'));
            ::kill(::getpid(), SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(tree.entries(), GetParam() ? 2u : 1u);
    EXPECT_EXIT(
        {
            SafeFileWriter w;
            w.begin("GROUPS.NEW");
            w.write("new");
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            ::raise(SIGTERM);
            if (w.commit()) std::_Exit(1);
            ::sigprocmask(SIG_UNBLOCK, &term, nullptr);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(tree.read("GROUPS.NEW"), "old");
    // Named: the killed writers' temporaries are stale for the next begin.
    safe_replace_file("OTHER.NEW", "x");
    safe_replace_file("GROUPS.NEW", "new");
    EXPECT_EQ(names(tree), (std::set<std::string>{"GROUPS.NEW", "OTHER.NEW"}));
}

TEST(SafeFileDeathTest, OnlyARegularFileIsReplaced) {
    TempTree tree;
    tree.mkdir("DIR.NEW");
    ASSERT_EQ(::mkfifo(tree.path("FIFO.NEW").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", tree.path("ZERO.NEW"));
    for (const char* name : {"DIR.NEW", "FIFO.NEW", "ZERO.NEW"}) {
        EXPECT_EXIT(safe_replace_file(name, "x"), ::testing::ExitedWithCode(5),
                    std::string("Runtime error 5 at ") + name + " \\(create\\)\\.");
    }
    EXPECT_EQ(tree.entries(), 3u);
}

// Reading stops at the kind of file, before any read: a FIFO would block
// for ever, /dev/zero never end, a directory is not a file.
TEST(SpecialFiles, DataFilesOpenOnlyAsRegularFiles) {
    TempTree tree;
    tree.mkdir("PLAYER.DAT");
    ASSERT_EQ(::mkfifo(tree.path("GROUPS.DAT").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", tree.path("IGMDATA.DAT"));
    std::filesystem::create_symlink("/dev/null", tree.path("DOOR.SYS"));
    for (const char* name : {"PLAYER.DAT", "GROUPS.DAT", "IGMDATA.DAT", "DOOR.SYS"}) {
        RecordFile records;
        EXPECT_FALSE(records.open(name, 106, RecordFile::Mode::kReadWrite, true)) << name;
        EXPECT_EQ(records.error(), kDosAccessDenied) << name;
        EXPECT_FALSE(records.open(name, 106, RecordFile::Mode::kRead, true)) << name;
        EXPECT_EQ(records.error(), kDosAccessDenied) << name;
        TextReader text;
        EXPECT_FALSE(text.open(name, true)) << name;
        EXPECT_EQ(text.error(), kDosAccessDenied) << name;
    }
}

TEST(FileCleanup, TheSignalSafeRunRemovesWhatIsStillRegistered) {
    TempTree tree;
    tree.write("a.tmp", "");
    tree.write("b.tmp", "");
    file_cleanup_add(tree.path("a.tmp"));
    file_cleanup_add(tree.path("b.tmp"));
    file_cleanup_remove(tree.path("b.tmp"));  // committed: no longer ours to remove
    file_cleanup_run_from_signal();
    EXPECT_FALSE(tree.exists("a.tmp"));
    EXPECT_TRUE(tree.exists("b.tmp"));
    file_cleanup_run();
}

}  // namespace
