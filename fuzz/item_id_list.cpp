// Item ID lists in the published binary format, as the shell namespace decodes them: the walk over
// a list of any bytes (bounded by its size), and every item's data as the desktop, the file
// system and the History folder read it. Nothing here enumerates a folder or reads a file.

#include "fuzz_check.h"

#include "places/item_id_list.h"
#include "places/shell_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    auto* raw = reinterpret_cast<LPCITEMIDLIST>(data);
    std::vector<std::string_view> items = IdListItems(size ? raw : nullptr, size);
    std::size_t used = 0;
    for (std::string_view item : items) {
        FUZZ_CHECK(item.data() >= reinterpret_cast<const char*>(data) + 2);
        used += item.size() + 2;
    }
    FUZZ_CHECK(used <= size);

    // The same items in a list of our own: decoded again, they are the same.
    ShellIdList list = MakeIdList(items);
    std::vector<std::string_view> decoded = IdListItems(list.get());
    FUZZ_CHECK(decoded.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        FUZZ_CHECK(decoded[i] == items[i]);

    // What the shell makes of such a list, from the desktop down.
    auto desktop = SHGetDesktopFolder();
    desktop->GetDisplayNameOf(list.get(), SHGDN_NORMAL);
    desktop->GetDisplayNameOf(list.get(), SHGDN_FORPARSING);
    // A file's description asks the icon theme, which needs a display; the History folder's
    // descriptions come from the items alone.
    if (!items.empty() && items.front() != "R")
        desktop->Describe(list.get());
    unsigned attributes = SFGAO_FOLDER;
    desktop->GetAttributesOf(list.get(), attributes);
    SHGetPathFromIDList(list.get());
    if (items.size() > 1) {
        // The parent folder's own view of the last item: a History site's pages, say.
        ShellIdList parent = MakeIdList({items.begin(), items.end() - 1});
        ShellIdList child = MakeIdList({items.back()});
        if (auto folder = desktop->BindToObject(parent.get())) {
            folder->GetDisplayNameOf(child.get(), SHGDN_NORMAL);
            folder->GetDisplayNameOf(child.get(), SHGDN_FORPARSING);
            folder->CompareIDs(0, child.get(), list.get());
            if (auto info = folder->GetQueryInfo(child.get()))
                info->GetInfoTip(0);
        }
    }
    return 0;
}
