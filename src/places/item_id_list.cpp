/*
 * Packs item IDs into one block of shell memory and reads them back. Each item is a two-byte
 * count, low byte first, that includes those two bytes, followed by the data; a zero count ends
 * the list. The views IdListItems returns point into the list itself, so they last only as long as
 * the list does.
 */
#include "places/item_id_list.h"

#include <glib.h>

#include <cstring>

namespace platform {

void* IMalloc::Alloc(std::size_t size) {
    return g_try_malloc(size);
}

void IMalloc::Free(void* block) {
    g_free(block);
}

IMalloc& SHGetMalloc() {
    static IMalloc allocator;
    return allocator;
}

ShellIdList MakeIdList(const std::vector<std::string_view>& items) {
    // Two bytes for the terminator: items of 1 and 2 bytes need 2 + 3 + 4 = 9.
    std::size_t size = 2;
    for (std::string_view item : items)
        size += item.size() + 2;
    auto* bytes = static_cast<unsigned char*>(SHGetMalloc().Alloc(size));
    if (!bytes)
        throw std::bad_alloc();
    unsigned char* at = bytes;
    for (std::string_view item : items) {
        std::size_t count = item.size() + 2;
        at[0] = static_cast<unsigned char>(count & 0xFF);
        at[1] = static_cast<unsigned char>(count >> 8);
        std::memcpy(at + 2, item.data(), item.size());
        at += count;
    }
    at[0] = at[1] = 0;
    return ShellIdList(reinterpret_cast<LPITEMIDLIST>(bytes));
}

std::vector<std::string_view> IdListItems(LPCITEMIDLIST list, std::size_t limit) {
    std::vector<std::string_view> items;
    if (!list)
        return items;
    const auto* at = reinterpret_cast<const unsigned char*>(list);
    std::size_t used = 0;
    while (used + 2 <= limit) {
        std::uint16_t count = ItemIdCount(reinterpret_cast<const SHITEMID*>(at));
        // The zero terminator ends the walk here, as does a count that would run past `limit`; the
        // items before it are kept.
        if (count < 2 || used + count > limit)
            break;
        items.emplace_back(reinterpret_cast<const char*>(at + 2), count - 2);
        at += count;
        used += count;
    }
    return items;
}

} // namespace platform
