// The simulated download on both sides: the frame, the numbers, the bar and
// the percentage as they stand at the end, and as they were sent on the way.

#include <vector>

#include "speedprobe/download.h"
#include "speedprobe_fixture.h"

namespace {

constexpr char kBlock = '\xDB';

class DownloadScreenTest : public SpeedprobeTest {
  protected:
    // One download with a size that Real6 holds exactly.
    static void run(long double size, std::int32_t speed, std::int16_t modifier) {
        speed_test.modem_speed = speed;
        speed_test.modifier = modifier;
        Real6 r;
        ASSERT_TRUE(real6_store(r, size));
        simulate_download(r);
    }
    // The texts sent after each occurrence of `marker`, up to the next ESC.
    static std::vector<std::string> sent_after(const std::string& marker) {
        std::vector<std::string> found;
        for (std::size_t at = speedprobe_sent.find(marker); at != std::string::npos;
             at = speedprobe_sent.find(marker, at + 1)) {
            const std::size_t from = at + marker.size();
            const std::size_t end = speedprobe_sent.find('\x1b', from);
            found.push_back(speedprobe_sent.substr(from, end - from));
        }
        return found;
    }
    static void expect_final_bar() {
        for (int x = 16; x <= 65; ++x) {
            EXPECT_EQ(con_cell(x, 11).ch, 219) << x;
            EXPECT_EQ(con_cell(x, 11).attr, attr_of(12, 0)) << x;
        }
        EXPECT_NE(con_cell(66, 11).ch, 219);
        EXPECT_NE(con_cell(15, 11).ch, 219);
        EXPECT_EQ(text_at(30, 16, 5), "100% ");
        EXPECT_EQ(con_cell(30, 16).attr, attr_of(14, 0));
        EXPECT_EQ(con_cell(33, 16).attr, attr_of(14, 0));
    }
};

TEST_F(DownloadScreenTest, FinalScreenWithTheDemoArt) {
    copy_display_dat();
    run(5000, 57600, 3);
    expect_final_bar();
    EXPECT_EQ(text_at(30, 14, 13), "AAVFGQHE.KCL ");
    EXPECT_EQ(text_at(30, 15, 5), "5000 ");
    EXPECT_EQ(text_at(30, 17, 11), "57600 baud ");
    EXPECT_EQ(text_at(40, 21, 36), "Press CTRL+BREAK to stop at anytime ");
    // The frame around the bar comes from the art.
    EXPECT_EQ(con_cell(15, 11).ch, 0xB3);
    EXPECT_EQ(con_cell(66, 11).ch, 0xB3);
    // The caller got the same texts at the same places.
    EXPECT_NE(speedprobe_sent.find("\x1b[14;30fAAVFGQHE.KCL"), std::string::npos);
    EXPECT_NE(speedprobe_sent.find("\x1b[15;30f5000"), std::string::npos);
    EXPECT_NE(speedprobe_sent.find("\x1b[17;30f57600 baud"), std::string::npos);
    EXPECT_NE(speedprobe_sent.find("\x1b[21;30f\t\tPress CTRL+BREAK to stop at anytime\r\n"),
              std::string::npos);
    EXPECT_EQ(sent_after("\x1b[16;30f").back(), "100%");
    EXPECT_EQ(sent_after("\x1b[11;16f").back(), std::string(50, kBlock));
}

TEST_F(DownloadScreenTest, MissingDisplayFileKeepsThePositions) {
    run(5000, 57600, 3);
    EXPECT_NE(speedprobe_sent.find("File DISPLAY.DAT missing\r\n"), std::string::npos);
    expect_final_bar();
    EXPECT_EQ(text_at(30, 14, 12), "AAVFGQHE.KCL");
    EXPECT_EQ(text_at(30, 17, 10), "57600 baud");
}

TEST_F(DownloadScreenTest, LaterRunsContinueTheNames) {
    run(3000, 57600, 3);
    EXPECT_EQ(text_at(30, 14, 12), "AAVFGQHE.KCL");
    run(3000, 57600, 3);
    EXPECT_EQ(text_at(30, 14, 12), "BVBHWJTI.VRH");
    run(3000, 57600, 3);
    EXPECT_EQ(text_at(30, 14, 12), "EILGUGMD.HTY");
}

// Size 55 at 57600 with modifier 1 moves about 12.47 % a step: the first
// step stays at the starting 12 (no bar), the text rounds while the bar
// truncates, and the half-step toggle carries from one redraw to the next.
TEST_F(DownloadScreenTest, PercentTextAndBarStepByStep) {
    run(55, 57600, 1);
    EXPECT_EQ(download_steps, 9U);
    const std::vector<std::string> percents{"12%", "25%", "37%",  "50%", "62%",
                                            "75%", "87%", "100%", "100%"};
    EXPECT_EQ(sent_after("\x1b[16;30f"), percents);
    std::vector<std::size_t> bars;
    for (const std::string& bar : sent_after("\x1b[11;16f")) {
        EXPECT_EQ(bar.find_first_not_of(kBlock), std::string::npos);
        bars.push_back(bar.size());
    }
    // Redraws for 24, 37, 49, 62, 74, 87, 99 and 100 %.
    const std::vector<std::size_t> expected{12, 19, 24, 31, 37, 44, 49, 50};
    EXPECT_EQ(bars, expected);
    expect_final_bar();
}

// The calibration case itself: about 979 167 steps.
TEST_F(DownloadScreenTest, FullSizeAt9600TakesTheExpectedSteps) {
    copy_display_dat();
    run(500000, 9600, 3);
    EXPECT_EQ(download_steps, 979167U);
    expect_final_bar();
    EXPECT_EQ(text_at(30, 15, 7), "500000 ");
    EXPECT_EQ(text_at(30, 17, 10), "9600 baud ");
}

TEST_F(DownloadScreenTest, SizeIsShownRounded) {
    run(1234.5L, 57600, 30);
    EXPECT_EQ(text_at(30, 15, 5), "1235 ");
    expect_final_bar();
}

}  // namespace
