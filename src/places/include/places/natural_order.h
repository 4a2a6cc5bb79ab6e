#pragma once

#include <string_view>

namespace platform {

// Orders names as a file manager shows them: without regard to case, and runs of digits by their
// value ("page 9" before "page 10"). Names equal in that order are ordered by their bytes, so
// that the order is total. Negative, zero or positive, as strcmp.
int NaturalCompare(std::string_view a, std::string_view b);

} // namespace platform
