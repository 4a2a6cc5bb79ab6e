#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Item ID lists in the published binary format: each item ID starts with a 16-bit little-endian
// byte count that includes the count itself; a zero count ends the list. Every byte is a char, so
// a list may start at any address.
struct SHITEMID {
    unsigned char cb[2];
    unsigned char abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline std::uint16_t ItemIdCount(const SHITEMID* id) {
    return static_cast<std::uint16_t>(id->cb[0] | (id->cb[1] << 8));
}

// The shell allocator: every item ID list the shell hands out lives in its memory.
class IMalloc {
public:
    // A block of the size, or null when there is no memory.
    void* Alloc(std::size_t size);
    void Free(void* block);
};
IMalloc& SHGetMalloc();

// Frees shell memory when it goes out of scope.
struct ShellMemoryDeleter {
    void operator()(void* block) const { SHGetMalloc().Free(block); }
};
using ShellIdList = std::unique_ptr<ITEMIDLIST, ShellMemoryDeleter>;

// A list in shell memory made of the given item datas (each gets its count in front).
ShellIdList MakeIdList(const std::vector<std::string_view>& items);
// The data of each item ID of a list, in order; a list from outside may be malformed, so the walk
// stops at `limit` bytes.
std::vector<std::string_view> IdListItems(LPCITEMIDLIST list, std::size_t limit = SIZE_MAX);

} // namespace platform
