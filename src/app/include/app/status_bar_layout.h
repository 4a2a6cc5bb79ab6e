#pragma once

#include <array>

// Where the status bar's five panels lie for a given bar width: panel 1 takes half the bar less
// 10 pixels, the others their fixed widths times the scale, left to right without gaps.
struct StatusBarLayout {
    std::array<int, 5> widths;
    std::array<int, 5> lefts;
};

StatusBarLayout ComputeStatusBarLayout(int bar_width, double scale = 1.0);

// The fixed widths were made for an 8-point font at 96 dpi. The scale for the bar's font, given
// its size in pixels and the pixel widths of the longest texts of panel 0 (load progress) and
// panel 4 (zone name) in it: the ratio of the font sizes, and more where those texts need it.
double StatusBarScale(double font_pixels, int progress_text_width, int zone_text_width);
