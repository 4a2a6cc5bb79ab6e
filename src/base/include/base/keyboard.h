#pragma once

namespace platform {

// Whether the Ctrl key is held down now, as the window system reports it.
bool control_key_down();

} // namespace platform
