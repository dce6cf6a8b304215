// Data files read by DOS name, and the descriptor owner under them.

#include "common/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <utility>

#include <gtest/gtest.h>

#include "common/dos_error.h"
#include "tests/common/temp_tree.h"

namespace {

// Checks that a descriptor has one owner and is closed once, and that files opened by DOS name
// give their exact bytes or a DOS error number. The descriptor tests ask the kernel through fcntl
// whether a number is still open; the file tests build a temporary tree first and then open names
// in it.
bool is_open_fd(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnceWhateverPathTheDescriptorTakes) {
    const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        UniqueFd owner(a);
        UniqueFd moved(std::move(owner));
        EXPECT_FALSE(owner.valid());  // NOLINT(bugprone-use-after-move): the moved-from state
        EXPECT_EQ(moved.get(), a);
        UniqueFd assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(is_open_fd(a));
    }
    EXPECT_FALSE(is_open_fd(a));

    const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // release() hands the number back before the temporary owner is destroyed, so the destructor
    // has nothing to close.
    const int kept = UniqueFd(b).release();
    EXPECT_TRUE(is_open_fd(kept));
    UniqueFd owner(kept);
    const int c = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    owner.reset(c);
    EXPECT_FALSE(is_open_fd(b));  // c was opened while b was held: a new number
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(is_open_fd(c));
    EXPECT_EQ(owner.close(), 0);  // nothing held: nothing closed
}

TEST(DataReader, OnlyARegularFileOpens) {
    TempTree tree;
    tree.write("PLAIN.ANS", "bytes");
    tree.mkdir("ADIR");
    ASSERT_EQ(::mkfifo(tree.path("PIPE.ANS").c_str(), 0600), 0);
    const struct Case {
        const char* name;
        int error;
    } cases[] = {
        {"plain.ans", 0},
        {"NOPE.ANS", kDosFileNotFound},
        {"NODIR\\NOPE.ANS", kDosPathNotFound},
        {"ADIR", kDosAccessDenied},
        {"PIPE.ANS", kDosAccessDenied},  // and the open does not wait for a writer
    };
    // A fresh reader for each name, so no error carries over from the case before.
    for (const Case& c : cases) {
        DataReader r;
        EXPECT_EQ(r.open(c.name), c.error == 0) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
}

TEST(DataReader, ReadsInChunksToTheEnd) {
    TempTree tree;
    const std::string bytes(10000, 'x');
    tree.write("BIG.DAT", bytes);
    DataReader r;
    ASSERT_TRUE(r.open("BIG.DAT"));
    std::array<char, 4096> buf{};
    std::string got;
    // 10000 bytes arrive as reads of at most 4096; a result of 0 marks the end and a negative one
    // an error, and both stop the loop.
    for (long n = r.read(buf); n > 0; n = r.read(buf)) got.append(buf.data(), n);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(r.read(buf), 0);
    // A reader that was never opened gives -1, distinct from the 0 at the end of a file.
    EXPECT_EQ(DataReader().read(buf), -1);
}

TEST(DataFile, WholeFileIsEveryByte) {
    TempTree tree;
    // The explicit length of 7 keeps the text beyond the NUL. The 0x1A, which DOS text files use
    // as an end mark, must not stop the read either.
    const std::string bytes("A\0B\x1a\r\nC", 7);
    tree.write("IGMDATA.DAT", bytes);
    EXPECT_EQ(dos_read_whole_file("igmdata.dat", DataReader::Mode::kReadWrite), bytes);
    tree.write("EMPTY.DAT", "");
    EXPECT_EQ(dos_read_whole_file("EMPTY.DAT"), "");
}

TEST(DataFileDeathTest, AFileThatDoesNotOpenEndsWithTheRuntimeErrorReport) {
    TempTree tree;
    // A directory under the file's name makes the open fail with 5 rather than 2.
    tree.mkdir("IGMDATA.DAT");
    EXPECT_EXIT(dos_read_whole_file("MISSING.DAT"), ::testing::ExitedWithCode(2),
                "Runtime error 2 at MISSING.DAT \\(open\\)\\.");
    EXPECT_EXIT(dos_read_whole_file("IGMDATA.DAT"), ::testing::ExitedWithCode(5),
                "Runtime error 5 at IGMDATA.DAT \\(open\\)\\.");
}

}  // namespace
