/*
 * Walks two names side by side, taking either a run of digits from both or one folded character
 * from both, until a difference decides. The helpers shorten the views they are given, so after
 * each step both stand at the next part to compare.
 */
#include "places/natural_order.h"

#include <glib.h>

namespace platform {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The next character, lower-cased; a byte that starts no valid UTF-8 character stands for itself.
gunichar next_folded(std::string_view& text) {
    const char* start = text.data();
    gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size()));
    // The two values mean an invalid and an incomplete sequence. Taking one byte keeps the walk
    // moving through names that are not UTF-8.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
        c = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        return c;
    }
    text.remove_prefix(static_cast<std::size_t>(g_utf8_next_char(start) - start));
    return c < 0x80 ? static_cast<gunichar>(g_ascii_tolower(static_cast<char>(c)))
                    : g_unichar_tolower(c);
}

// Compares two runs of digits by value: leading zeros do not count, then the longer run is larger.
int compare_numbers(std::string_view& a, std::string_view& b) {
    auto take_run = [](std::string_view& text) {
        std::size_t end = 0;
        while (end < text.size() && is_digit(text[end]))
            ++end;
        std::string_view run = text.substr(0, end);
        text.remove_prefix(end);
        // One digit is kept, so "000" and "0" both become "0".
        while (run.size() > 1 && run.front() == '0')
            run.remove_prefix(1);
        return run;
    };
    std::string_view x = take_run(a);
    std::string_view y = take_run(b);
    // Comparing lengths first avoids converting to an integer, which a long run would overflow:
    // "9" against "10" is 1 < 2 digits, hence -1.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    int order = x.compare(y);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    std::string_view x = a;
    std::string_view y = b;
    while (!x.empty() && !y.empty()) {
        if (is_digit(x.front()) && is_digit(y.front())) {
            if (int order = compare_numbers(x, y))
                return order;
            continue;
        }
        gunichar cx = next_folded(x);
        gunichar cy = next_folded(y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    // A name that is the beginning of the other comes first.
    if (x.empty() != y.empty())
        return x.empty() ? -1 : 1;
    // Reached by names such as "page 09" and "page 9", where the bytes put "page 09" first.
    int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace platform
