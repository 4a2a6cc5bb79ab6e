#pragma once

namespace platform {

// For programs that run the engine without a user at the screen (tests, benchmarks, `zelvane
// --dump`): sets what such runs share (no compositing, no accessibility bridge, no session bus)
// and, when there is no display, runs this program again under a private Xvfb (xvfb-run -a picks
// a free display, so runs can go in parallel); it does not return then. The guard variable stops
// a loop should xvfb-run ever start the program without a display.
void run_with_display(int argc, char** argv, const char* guard_variable);

} // namespace platform
