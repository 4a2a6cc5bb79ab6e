#pragma once

#include <string>
#include <string_view>

namespace platform {

// Turns what a user typed into an address the engine can load: "example.org" becomes an http
// address, an absolute local path a file address; addresses with a known scheme stay as they are.
// Blank text gives an empty result.
std::string fix_up_address(std::string_view typed);

} // namespace platform
