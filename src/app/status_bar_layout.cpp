/*
 * Turns a bar width and a scale into panel widths and left edges. The scale is the largest of the
 * font's size ratio and the room two measured texts need.
 */
#include "app/status_bar_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr std::array<int, 5> kFixedWidths = {80, 0, 90, 25, 150};
constexpr double kDesignFontPixels = 8.0 * 96.0 / 72.0;

} // namespace

StatusBarLayout ComputeStatusBarLayout(int bar_width, double scale) {
    StatusBarLayout layout{};
    // Halves round away from zero: at scale 1.5 the 25 becomes 37.5, then 38.
    for (std::size_t i = 0; i < layout.widths.size(); ++i)
        layout.widths[i] = static_cast<int>(std::lround(kFixedWidths[i] * scale));
    // Replaces the table's 0 and ignores the scale: a bar of 801 gives 390.
    layout.widths[1] = bar_width / 2 - 10;
    int left = 0;
    for (std::size_t i = 0; i < layout.widths.size(); ++i) {
        layout.lefts[i] = left;
        left += layout.widths[i];
    }
    return layout;
}

double StatusBarScale(double font_pixels, int progress_text_width, int zone_text_width) {
    // A font wider than the one the widths were made for needs more than the size ratio.
    return std::max({font_pixels / kDesignFontPixels,
                     static_cast<double>(progress_text_width) / kFixedWidths[0],
                     static_cast<double>(zone_text_width) / kFixedWidths[4], 0.0});
}
