#pragma once

namespace platform {

// Keeps the web processes off the accessibility bus when the program is not on one: when none
// can be found (no address given, none on the display, no session bus to ask) or the program's
// own bridge to it is switched off. A web process that looks for a bus that is not there says so
// on the user's terminal at every start. An address the user set for the web processes is left
// alone, and so is a bus that is there but fails: that is an error worth seeing. Call it before
// the first web process starts.
void keep_web_processes_off_missing_accessibility_bus();

} // namespace platform
