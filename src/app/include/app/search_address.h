#pragma once

#include <string>

// The web search address for the words typed into the search box: the search host's "/search"
// with the words as the value of the last query key q, percent-encoded so that "&" or "#" in
// the words stay words.
std::string SearchAddress(const std::string& host, const std::string& words);
