#pragma once

#include "places/history_store.h"
#include "places/shell_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// One folder of the History folder's top level: the visits in [from, to).
struct HistoryGroup {
    std::string name;
    std::int64_t from;
    std::int64_t to;
};

// The groups of the top level at `now` (microseconds since the epoch), newest first: "Today",
// each earlier day of this week by its weekday name, "Last Week", "2 Weeks Ago" and "3 Weeks Ago".
// Days are local days; weeks start on Monday.
std::vector<HistoryGroup> HistoryGroups(std::int64_t now);

// Where the History folder takes its visits and the time from.
struct HistorySource {
    std::function<HistoryStore&()> store;
    std::function<std::int64_t()> now;
};
// Tests give the folder their own file and a fixed clock; an empty source brings back the
// program's history and the real time.
void SetHistorySource(HistorySource source);

// The History folder: the groups that hold visits (in the order above); inside a group one folder
// per site ("My Computer" for local files); inside a site one entry per page, named by its title
// (its address when it has none), with the info tip "title\naddress".
std::shared_ptr<IShellFolder> MakeHistoryFolder();

} // namespace platform
