#pragma once

#include "base/private_display.h"

namespace testing_support {

// Sets what every test and benchmark run shares and, when there is no display, starts a private
// Xvfb for the program (see platform::use_private_display_if_none).
using platform::use_private_display_if_none;

} // namespace testing_support
