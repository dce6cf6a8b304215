// Runs one program search (as a setup question does) below a start directory
// for a file name, with no screen: annexer_search_bench START NAME. Prints the
// search result; a find is declined, so the whole tree is always walked.
#include <cstdio>
#include <string>

#include "annexer/installer_state.h"
#include "annexer/search.h"
#include "console/console.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: annexer_search_bench START NAME\n", stderr);
        return 2;
    }
    con_use_headless();
    installer_reset();
    installer.search_target = argv[2];
    installer.search_result = kResultNull;
    con_feed_keys(std::string(1000, 'N'));
    find_program(argv[1]);
    std::printf("%s\n", installer.search_result.str().c_str());
    return 0;
}
