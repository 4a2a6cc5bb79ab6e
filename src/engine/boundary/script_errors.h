#pragma once

#include <string>

namespace platform {

// The engine's text for a script call it refused, with the plain reason and what the user can
// do added where the engine's own words say neither. Other texts come back as they are.
std::string plain_script_error(const std::string& engine_text);

} // namespace platform
