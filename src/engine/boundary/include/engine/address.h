#pragma once

#include <string>
#include <string_view>

namespace platform {

// Turns what a user typed into an address the engine can load: "example.org" becomes an http
// address, an absolute local path a file address; addresses with a known scheme stay as they are.
// Blank text gives an empty result.
std::string fix_up_address(std::string_view typed);

// What an address given on the command line stands for: an argument that names an existing file
// or folder (a path from the current folder, such as "page.html" or "./page.html", or from the
// root) is that file's address; anything else, and an address with a scheme, is left for
// fix_up_address. A typed address keeps fix_up_address's rules alone.
std::string address_from_command_line(std::string_view argument);

// True for an http or https address (null: false): the only addresses the URL cache keeps, and
// the only ones whose answers carry a server's status.
bool is_web_address(const char* address);

// True for an http(s) address on a port that web engines refuse to connect to (the web's list of
// "bad ports": mail, shell, printer and the like), which the engine drops without a word.
bool is_restricted_port_address(const std::string& address);

} // namespace platform
