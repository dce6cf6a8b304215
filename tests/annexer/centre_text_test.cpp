// Centring of the installer's texts in 80 columns and the key pause.

#include <gtest/gtest.h>

#include <string>

#include "annexer/screen.h"

namespace {

struct CentreCase {
    std::size_t length;
    std::size_t spaces;
};

// Leading spaces by text length: h + 1 with h half the free width of the
// length rounded up to even, at least one.
constexpr CentreCase kCentreCases[] = {
    {0, 41}, {1, 40}, {2, 40}, {21, 30}, {22, 30}, {25, 28}, {26, 28},
    {77, 2}, {78, 2}, {79, 1}, {80, 1},  {81, 1},  {200, 1},
};

TEST(CentreText, LeadingSpacesByLength) {
    for (const CentreCase& c : kCentreCases) {
        const std::string text(c.length, 'x');
        const std::string out = centre_text(text);
        EXPECT_EQ(out.find_first_not_of(' '), c.length == 0 ? std::string::npos : c.spaces)
            << "length " << c.length;
        EXPECT_EQ(out.size(), c.spaces + c.length) << "length " << c.length;
    }
}

TEST(CentreText, PressAnyKeyFillsColumns29To53) {
    const std::string out = centre_text("PRESS ANY KEY TO CONTINUE");
    EXPECT_EQ(out.substr(0, 28), std::string(28, ' '));
    EXPECT_EQ(out.substr(28), "PRESS ANY KEY TO CONTINUE");
}

TEST(CentreText, ResultCutTo255FromTheEnd) {
    std::string text(255, 'a');
    text.back() = 'z';
    const std::string out = centre_text(text);
    ASSERT_EQ(out.size(), 255u);
    EXPECT_EQ(out[0], ' ');
    EXPECT_EQ(out.substr(1), std::string(254, 'a'));
}

}  // namespace
