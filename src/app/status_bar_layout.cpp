#include "status_bar_layout.h"

#include <cstddef>

StatusBarLayout ComputeStatusBarLayout(int bar_width) {
    StatusBarLayout layout{};
    layout.widths = {80, bar_width / 2 - 10, 90, 25, 150};
    int left = 0;
    for (std::size_t i = 0; i < layout.widths.size(); ++i) {
        layout.lefts[i] = left;
        left += layout.widths[i];
    }
    return layout;
}
