#pragma once

#include <string>

namespace wbfuncs {

// True and the local file of the URL cache entry whose address is exactly Url (case, query and
// all); false and an empty LocalFile when there is none.
bool FindInUrlCache(const std::string& Url, std::string& LocalFile);

} // namespace wbfuncs
