#pragma once

namespace platform {

// For programs that run the engine without a user at the screen (tests, benchmarks, `zelvane
// --dump`): sets what such runs share (no compositing, no accessibility bridge, no session bus)
// and, when there is no display, starts a private Xvfb for this process and points DISPLAY and
// XAUTHORITY at it. The server picks a free display itself, so runs can go in parallel; it
// admits only clients that show its cookie, offers no GLX (nothing drawn there needs OpenGL, and
// GTK then spends no time loading a GL driver), and ends with the process, also when the process
// is killed. A server that cannot be started ends the program with a message.
void use_private_display_if_none();

// The process of that server, or -1 when this process started none: it is no process of the
// engine's.
int private_display_process();

} // namespace platform
