#pragma once

#include "engine/command_table.h"

#include <span>

namespace platform {

// The control's own commands, which WebKit carries out on the view: cut, copy, paste, select all
// and the text size.
std::span<const CommandEntry> page_commands();

} // namespace platform
