#pragma once

#include "base/private_display.h"

namespace testing_support {

// Sets what every test and benchmark run shares and, when there is no display, runs this program
// again under a private Xvfb (see platform::run_with_display).
using platform::run_with_display;

} // namespace testing_support
