#pragma once

#include <array>

// Where the status bar's five panels lie for a given bar width: panel 1 takes half the bar less
// 10 pixels, the others their fixed widths, left to right without gaps.
struct StatusBarLayout {
    std::array<int, 5> widths;
    std::array<int, 5> lefts;
};

StatusBarLayout ComputeStatusBarLayout(int bar_width);
