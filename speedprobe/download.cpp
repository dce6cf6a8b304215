// The simulated download loop, its screen, bar and percentage.

#include "speedprobe/download.h"

#include <cmath>
#include <string>

#include "doorkit/door/door.h"
#include "speedprobe/letter_draw.h"
#include "speedprobe/speed_table.h"

std::uint64_t download_steps = 0;

namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr long double kHundred = 100.0F;  // a single-precision constant, as the routine uses

// The fixed parts of the download screen: the art, the break hint, the file
// name, its size and the speed.
void draw_download_screen(const std::string& name, const Real6& file_size) {
    door_display_file('D', "DISPLAY.DAT");
    door_goto_xy(30, 21);
    door_write_line("\t\tPress CTRL+BREAK to stop at anytime");
    door_goto_xy(30, 14);
    door_write(name);
    door_goto_xy(30, 15);
    door_output << door_fixed(real6_value(file_size));
    door_goto_xy(30, 17);
    door_output << door_int(speed_test.modem_speed);
    door_write(" baud");
}

// A whole percentage as the 16-bit counter holds it; far-out values (a tiny
// test size) saturate instead of overflowing the conversion.
std::int16_t whole_percent(long double progress) {
    const long double p = std::trunc(progress * kHundred);
    if (p > 32767.0L) return 32767;
    if (p < -32768.0L) return -32768;
    return static_cast<std::int16_t>(p);
}

// A progress above 100 % is held at exactly 1.0.
void clamp_progress(long double& progress) {
    if (progress * kHundred > kHundred) progress = 1.0L;
}

// Redraws the bar in light red over the old one, for the truncated percentage.
std::int16_t redraw_bar(long double& progress, ProgressBar& bar) {
    clamp_progress(progress);
    const std::int16_t shown = whole_percent(progress);
    door_set_color(12, 0);
    const std::string text = progress_bar_text(bar, shown);
    door_goto_xy(16, 11);
    door_write(text);
    return shown;
}

}  // namespace

long double download_increment(long double file_size, std::int32_t modem_speed,
                               std::int16_t modifier) {
    const long double ten = 10.0F;
    const long double one = 1.0F;
    const long double weight = static_cast<long double>(speed_weight(modem_speed));
    return (one / ((file_size / ten) / (static_cast<long double>(modem_speed) / ten))) /
           (weight / static_cast<long double>(modifier));
}

std::string progress_bar_text(ProgressBar& bar, std::int16_t percent) {
    std::string text;
    for (std::int16_t k = 1; k <= percent; ++k) {
        ++bar.toggle;
        if (bar.toggle == 2) {
            text.push_back(static_cast<char>(kFullBlock));
            bar.toggle = 0;
        }
    }
    return text;
}

void simulate_download(const Real6& file_size) {
    const std::string name = draw_file_name();
    draw_download_screen(name, file_size);
    // The step is the same every time round, so it is worked out once.
    const long double step =
        download_increment(real6_value(file_size), speed_test.modem_speed, speed_test.modifier);
    ProgressBar bar;
    std::int16_t shown = 12;
    long double progress = 0.0L;
    download_steps = 0;
    for (;;) {
        ++download_steps;
        progress = real6_round(progress + step);
        if (whole_percent(progress) != shown) shown = redraw_bar(progress, bar);
        door_set_color(14, 0);
        door_goto_xy(30, 16);
        clamp_progress(progress);
        door_output << door_fixed(progress * kHundred);
        door_write("%");
        if (progress >= 1.0L) break;
    }
}
