#pragma once

namespace testing_support {

// Sets what every test and benchmark run shares (no compositing, no accessibility bridge, no
// session bus) and, when there is no display, runs this program again under a private Xvfb
// (xvfb-run -a picks a free display, so programs can run in parallel); it does not return then.
// The guard variable stops a loop should xvfb-run ever start the program without a display.
void run_with_display(int argc, char** argv, const char* guard_variable);

} // namespace testing_support
