// Where the IGM's configuration file lands: its name comes from ANNEXER.DAT,
// so whatever it says, the file ends inside the game directory's drive (or
// the working directory, outside every drive) or is refused with error 3,
// and nothing is written anywhere else.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "annexer/installer_state.h"
#include "annexer/setup.h"
#include "common/dos_error.h"
#include "common/dos_path.h"
#include "tests/common/temp_tree.h"

namespace {

enum class Layout { kUnset, kInside, kOutside };

// Drive C is <tree>/dos except with WIREKIN_DRIVES unset (C is /); the game
// is in C:\GAMES\WK; landing directories wait at three heights.
class ConfigPath : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* dir : {"dos/GAMES/WK", "dos/work/a/b/c/d/e", "dos/wk-landing",
                                "away/wk-landing", "wk-landing"}) {
            tree.mkdir(dir);
        }
    }

    void enter(Layout layout) {
        if (layout == Layout::kUnset) {
            ::unsetenv("WIREKIN_DRIVES");
        } else {
            ::setenv("WIREKIN_DRIVES", ("C=" + tree.path("dos")).c_str(), 1);
        }
        const char* cwd = layout == Layout::kUnset    ? "dos/work/a/b/c/d/e"
                          : layout == Layout::kInside ? "dos/work"
                                                      : "away";
        std::filesystem::current_path(tree.path(cwd));
    }

    std::string game_dir(Layout layout) const {
        return layout == Layout::kUnset ? "C:" + tree.path("dos/GAMES/WK") + "\\"
                                        : "C:\\GAMES\\WK\\";
    }

    // Writes the configuration in a child, as annexer would; the exit code
    // is 0 when written, else the run-time error's.
    void write_config(const std::string& name, const std::string& dir, int code) {
        installer_reset();
        installer.setup.config_file_name = name;
        if (!dir.empty()) installer.game_dir = dir;
        EXPECT_EXIT(
            {
                write_config_file({"answer"});
                std::exit(0);
            },
            ::testing::ExitedWithCode(code), "")
            << name;
    }

    // Every X.CFG in the tree, removed once found.
    std::set<std::string> written() const {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
            if (e.path().filename() != "X.CFG") continue;
            found.insert(std::filesystem::relative(e.path().parent_path(), tree.root()).string());
        }
        for (const std::string& dir : found) std::filesystem::remove(tree.path(dir + "/X.CFG"));
        return found;
    }

    TempTree tree;
};

TEST_F(ConfigPath, TraversalFormsEndInsideTheDriveOrAreRefused) {
    const std::string forms[7] = {
        "..\\..\\..\\..\\..\\..\\..\\wk-landing\\X.CFG",  // seven ".."
        tree.path("wk-landing/X.CFG"),                    // a host path
        "C:\\..\\..\\wk-landing\\X.CFG",                  // the drive's root and above
        "C:..\\..\\..\\wk-landing\\X.CFG",                // the drive's current directory
        "Q:\\wk-landing\\X.CFG",                          // a drive nobody mapped
        "\\..\\wk-landing\\X.CFG",                        // the current drive's root
        "./..\\../.\\..//..\\/..\\wk-landing/X.CFG",      // both separators, "." and ".."
    };
    // Where each form lands (the landing directory's place in the tree), or
    // "" when it is refused. With the drives unset C is the whole host: the
    // seven ".." from seven levels down reach the tree itself, legitimately.
    struct Row {
        Layout layout;
        bool game_known;
        std::array<const char*, 7> lands;
    } rows[] = {
        {Layout::kUnset, true, {"", "", "", "", "", "", ""}},
        {Layout::kUnset, false, {"wk-landing", "", "", "", "", "", ""}},
        {Layout::kInside, true, {"dos/wk-landing", "", "", "", "", "", "dos/wk-landing"}},
        {Layout::kInside,
         false,
         {"dos/wk-landing", "", "dos/wk-landing", "dos/wk-landing", "", "dos/wk-landing",
          "dos/wk-landing"}},
        {Layout::kOutside, true, {"dos/wk-landing", "", "", "", "", "", "dos/wk-landing"}},
        {Layout::kOutside,
         false,
         {"away/wk-landing", "", "dos/wk-landing", "dos/wk-landing", "", "dos/wk-landing",
          "away/wk-landing"}},
    };
    for (const Row& row : rows) {
        for (std::size_t f = 0; f < 7; ++f) {
            SCOPED_TRACE(::testing::Message()
                         << "layout " << static_cast<int>(row.layout)
                         << (row.game_known ? " known " : " unknown ") << forms[f]);
            enter(row.layout);
            const std::string lands = row.lands[f];
            write_config(forms[f], row.game_known ? game_dir(row.layout) : "",
                         lands.empty() ? 3 : 0);
            const std::set<std::string> expect =
                lands.empty() ? std::set<std::string>{} : std::set<std::string>{lands};
            EXPECT_EQ(written(), expect);
        }
    }
}

// A drive or a host path with no separator after it is never one file name
// in the game directory: error 3, known game directory or not, and nothing
// of any name is written.
TEST_F(ConfigPath, DriveAndHostPathNamesWithoutSeparatorAreRefused) {
    for (const Layout layout : {Layout::kUnset, Layout::kInside}) {
        for (const bool known : {true, false}) {
            for (const char* name : {"Q:X.CFG", "/X.CFG"}) {
                SCOPED_TRACE(::testing::Message() << static_cast<int>(layout) << known << name);
                enter(layout);
                const auto before =
                    std::distance(std::filesystem::recursive_directory_iterator(tree.root()), {});
                write_config(name, known ? game_dir(layout) : "", kDosPathNotFound);
                EXPECT_EQ(
                    std::distance(std::filesystem::recursive_directory_iterator(tree.root()), {}),
                    before);
            }
        }
    }
}

// Reads may follow a link anywhere; a write may not leave the drive through
// one, whether a directory on the way or the file itself is the link.
TEST_F(ConfigPath, WritesDoNotFollowASymbolicLinkOutOfTheDrive) {
    std::filesystem::create_directory_symlink(tree.path("away"), tree.path("dos/GAMES/WK/out"));
    std::filesystem::create_directory_symlink(tree.path("dos/wk-landing"),
                                              tree.path("dos/GAMES/WK/in"));
    tree.write("away/TARGET.CFG", "keep");
    std::filesystem::create_symlink(tree.path("away/TARGET.CFG"),
                                    tree.path("dos/GAMES/WK/LINK.CFG"));
    std::filesystem::create_directory_symlink(tree.root(), tree.path("away/up"));
    enter(Layout::kInside);
    write_config("out\\X.CFG", "C:\\GAMES\\WK\\", kDosPathNotFound);
    write_config("LINK.CFG", "C:\\GAMES\\WK\\", kDosPathNotFound);
    write_config("in\\X.CFG", "C:\\GAMES\\WK\\", 0);
    EXPECT_EQ(written(), std::set<std::string>{"dos/wk-landing"});
    EXPECT_EQ(tree.read("away/TARGET.CFG"), "keep");
    const DosResolved read = dos_resolve_data("C:\\GAMES\\WK\\", "out\\TARGET.CFG");
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.host, tree.path("dos/GAMES/WK/out/TARGET.CFG"));
    // Outside every drive the working directory is the top: a link up from
    // it is no way out either.
    enter(Layout::kOutside);
    write_config("up\\wk-landing\\X.CFG", "", kDosPathNotFound);
    EXPECT_EQ(written(), std::set<std::string>{});
}

}  // namespace
