/*
 * Presents the browsing history as a tree of three levels: periods of time, the sites visited in
 * each, and the pages of each site. Every item carries in its own bytes what the next level needs,
 * so a period's start and end pass from the root's items into the site items and on to the page
 * query. The folders ask the store again at each enumeration. Store and clock are reached through
 * one shared source, which SetHistorySource can replace.
 */
#include "places/history_folder.h"

#include "places/natural_order.h"

#include <glib.h>

#include <array>
#include <cstring>
#include <limits>

namespace platform {
namespace {

constexpr char kGroup = 'g';
constexpr char kSite = 's';
constexpr char kPage = 'p';
// The most bytes a page item may take, 65533; page_item shortens titles to keep to it.
constexpr std::size_t kLongestItem = 0xFFFF - 2;

// One instance for the whole program, created at first use.
HistorySource& source() {
    static HistorySource current;
    return current;
}

// Store and clock fall back separately, so a source may set just one of them.
HistoryStore& store() {
    return source().store ? source().store() : history_store();
}

std::int64_t now() {
    return source().now ? source().now() : history_now();
}

struct DateTimeUnref {
    void operator()(GDateTime* time) const { g_date_time_unref(time); }
};
using DateTime = std::unique_ptr<GDateTime, DateTimeUnref>;

// Converts to the microseconds used for history times: 2 seconds give 2000000. Fractions of a
// second are dropped.
std::int64_t micros(const DateTime& time) {
    return g_date_time_to_unix(time.get()) * G_USEC_PER_SEC;
}

// Stores the eight bytes in the machine's own order. They may include NULs, so items must be
// handled by length and not as C strings.
void put_time(std::string& item, std::int64_t time) {
    char bytes[8];
    std::memcpy(bytes, &time, sizeof bytes);
    item.append(bytes, sizeof bytes);
}

// The caller must have checked that eight bytes follow this position. Copying avoids a misaligned
// read, as the numbers start at odd offsets.
std::int64_t get_time(std::string_view item, std::size_t at) {
    std::int64_t time = 0;
    std::memcpy(&time, item.data() + at, sizeof time);
    return time;
}

// Group and site items: kind, from, to, then the name or host.
std::string range_item(char kind, std::int64_t from, std::int64_t to, std::string_view text) {
    // The kind is byte 0, the start bytes 1 to 8, the end bytes 9 to 16, and the text begins at
    // 17. A host of five letters gives 22 bytes.
    std::string item(1, kind);
    put_time(item, from);
    put_time(item, to);
    item += text;
    return item;
}

bool is_range_item(std::string_view item, char kind) {
    // 17 is 1 + 8 + 8. The text may be empty, as it is for pages without a host.
    return item.size() >= 17 && item.front() == kind;
}

std::string_view range_text(std::string_view item) {
    return item.substr(17);
}

// Page items: kind, address, NUL, title.
std::string page_item(const std::string& url, const std::string& title) {
    std::string item(1, kPage);
    item += url;
    item += '\0';
    // The title gets the space that is left: a 20-byte address gives 22 bytes so far, leaving
    // 65511. The min keeps the unsigned subtraction from wrapping. The cut may split a character,
    // which valid_text mends when the title is shown.
    item += title.substr(0, kLongestItem - std::min(kLongestItem, item.size()));
    return item;
}

bool is_page_item(std::string_view item) {
    // The NUL must be present, since page_url and page_title split at the first one. The kind byte
    // comes before it, so the length computed in page_url cannot go below zero.
    return item.size() >= 2 && item.front() == kPage && item.find('\0') != std::string_view::npos;
}

std::string_view page_url(std::string_view item) {
    return item.substr(1, item.find('\0') - 1);
}

std::string_view page_title(std::string_view item) {
    return item.substr(item.find('\0') + 1);
}

std::string valid_text(std::string_view text) {
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid;
}

std::string site_name(std::string_view host) {
    return host.empty() ? "My Computer" : valid_text(host);
}

// A page without a title is shown by its address.
std::string page_name(std::string_view item) {
    std::string_view title = page_title(item);
    return valid_text(title.empty() ? page_url(item) : title);
}

// Holds a finished list, so later changes in the store do not disturb a walk in progress. The
// caller owns each list that Next returns.
class ListEnum : public IEnumIDList {
public:
    explicit ListEnum(std::vector<std::string> items) : items_(std::move(items)) {}
    LPITEMIDLIST Next() override {
        if (next_ >= items_.size())
            return nullptr;
        return MakeIdList({items_[next_++]}).release();
    }

private:
    std::vector<std::string> items_;
    std::size_t next_ = 0;
};

// Reading the history may fail (an unreadable file): the folder is then empty. The store has
// told the user already.
template <typename Read> std::unique_ptr<IEnumIDList> enumerate(Read&& read) {
    try {
        // The whole read happens here, before the enumerator exists, so its HistoryError is caught
        // in this one place. Other exceptions pass through.
        return std::make_unique<ListEnum>(read());
    } catch (const HistoryError&) {
        return nullptr;
    }
}

// Orders sites and pages by the names they are shown with; an item without a name counts as empty
// text.
class HistoryVirtualFolder : public IShellFolder {
protected:
    int CompareChildren(std::string_view a, std::string_view b) override {
        return NaturalCompare(ChildName(a, SHGDN_NORMAL).value_or(""),
                              ChildName(b, SHGDN_NORMAL).value_or(""));
    }
};

// The lowest level: the pages of one host within one period. Its children are never folders.
class SiteFolder : public HistoryVirtualFolder {
public:
    SiteFolder(std::int64_t from, std::int64_t to, std::string host)
        : from_(from), to_(to), host_(std::move(host)) {}

    std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) override {
        return enumerate([&] {
            std::vector<std::string> items;
            // Addresses of up to 65531 bytes are listed: with the kind byte and the NUL they just
            // fill 65533, leaving no room for a title. Longer ones are skipped, as a shortened
            // address would lead elsewhere.
            if (flags & SHCONTF_NONFOLDERS)
                for (const auto& page : store().Pages(host_, from_, to_))
                    if (page.url.size() < kLongestItem - 1)
                        items.push_back(page_item(page.url, page.title));
            return items;
        });
    }

protected:
    std::shared_ptr<IShellFolder> BindToChild(std::string_view) override { return nullptr; }
    std::optional<std::string> ChildName(std::string_view item, unsigned flags) override {
        if (!is_page_item(item))
            return std::nullopt;
        // The parsing form is the address as stored, the other the readable title.
        return flags & SHGDN_FORPARSING ? std::string(page_url(item)) : page_name(item);
    }
    bool ChildIsFolder(std::string_view) override { return false; }
    ItemDescription DescribeChild(std::string_view) override { return {"Web page", "text-html"}; }
    std::unique_ptr<IQueryInfo> ChildQueryInfo(std::string_view item) override {
        if (!is_page_item(item))
            return nullptr;
        // Keeps its own copy of the text, so it does not depend on the item's memory.
        struct Tip : IQueryInfo {
            std::string tip;
            std::optional<std::string> GetInfoTip(unsigned) override { return tip; }
        };
        auto tip = std::make_unique<Tip>();
        tip->tip = valid_text(page_title(item)) + "\n" + std::string(page_url(item));
        return tip;
    }

private:
    std::int64_t from_;
    std::int64_t to_;
    std::string host_;
};

// The sites visited within one period. It passes its own start and end into every site item, so a
// SiteFolder can be made from the item alone.
class GroupFolder : public HistoryVirtualFolder {
public:
    GroupFolder(std::int64_t from, std::int64_t to) : from_(from), to_(to) {}

    std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) override {
        return enumerate([&] {
            std::vector<std::string> items;
            if (flags & SHCONTF_FOLDERS)
                for (const std::string& host : store().Hosts(from_, to_))
                    items.push_back(range_item(kSite, from_, to_, host));
            return items;
        });
    }

protected:
    std::shared_ptr<IShellFolder> BindToChild(std::string_view item) override {
        if (!is_range_item(item, kSite))
            return nullptr;
        // Offsets 1 and 9 are the start and end written by range_item; the check above guarantees
        // that both are there.
        return std::make_shared<SiteFolder>(get_time(item, 1), get_time(item, 9),
                                            std::string(range_text(item)));
    }
    std::optional<std::string> ChildName(std::string_view item, unsigned flags) override {
        if (!is_range_item(item, kSite))
            return std::nullopt;
        // For parsing, an empty host stays empty; only the display form turns it into "My
        // Computer".
        return flags & SHGDN_FORPARSING ? std::string(range_text(item))
                                        : site_name(range_text(item));
    }
    bool ChildIsFolder(std::string_view item) override { return is_range_item(item, kSite); }
    ItemDescription DescribeChild(std::string_view item) override {
        if (!is_range_item(item, kSite))
            return {"Folder", "folder"};
        return {"Folder", range_text(item).empty() ? "computer" : "network-server"};
    }

private:
    std::int64_t from_;
    std::int64_t to_;
};

// The top level. It orders its children by time and not by name, so it does not use
// HistoryVirtualFolder.
class RootFolder : public IShellFolder {
public:
    std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) override {
        // The periods are worked out from the clock on each listing, so they move on when the day
        // changes. Periods without visits are left out.
        return enumerate([&] {
            std::vector<std::string> items;
            if (flags & SHCONTF_FOLDERS)
                for (const HistoryGroup& group : HistoryGroups(now()))
                    if (store().AnyVisit(group.from, group.to))
                        items.push_back(range_item(kGroup, group.from, group.to, group.name));
            return items;
        });
    }

protected:
    std::shared_ptr<IShellFolder> BindToChild(std::string_view item) override {
        if (!is_range_item(item, kGroup))
            return nullptr;
        return std::make_shared<GroupFolder>(get_time(item, 1), get_time(item, 9));
    }
    std::optional<std::string> ChildName(std::string_view item, unsigned) override {
        if (!is_range_item(item, kGroup))
            return std::nullopt;
        return std::string(range_text(item));
    }
    bool ChildIsFolder(std::string_view item) override { return is_range_item(item, kGroup); }
    // Newer groups first, as they are listed.
    int CompareChildren(std::string_view a, std::string_view b) override {
        // An item that is not a group counts as time 0 and so sorts after groups that start later
        // than 1970.
        std::int64_t x = is_range_item(a, kGroup) ? get_time(a, 1) : 0;
        std::int64_t y = is_range_item(b, kGroup) ? get_time(b, 1) : 0;
        return x > y ? -1 : x < y ? 1 : 0;
    }
    ItemDescription DescribeChild(std::string_view) override { return {"Folder", "folder"}; }
};

} // namespace

// Divides time, newest first, into today, the earlier days of this week and three full weeks. Each
// period ends where the one before it in the list begins, leaving no gaps. Visits older than the
// third week belong to no group.
std::vector<HistoryGroup> HistoryGroups(std::int64_t at) {
    static constexpr std::array<const char*, 7> kWeekdays = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    DateTime moment(g_date_time_new_from_unix_local(at / G_USEC_PER_SEC));
    // Midnight in local time, the point from which the other boundaries are counted.
    DateTime today(g_date_time_new_local(g_date_time_get_year(moment.get()),
                                         g_date_time_get_month(moment.get()),
                                         g_date_time_get_day_of_month(moment.get()), 0, 0, 0));
    auto days_before = [&](int days) {
        // Steps by calendar days and not by 24 hours, so boundaries stay at local midnight when
        // the clocks change.
        return micros(DateTime(g_date_time_add_days(today.get(), -days)));
    };
    int weekday = g_date_time_get_day_of_week(today.get()); // 1 is Monday
    std::vector<HistoryGroup> groups;
    // The open end keeps visits stamped later than the given time in today's group.
    groups.push_back({"Today", micros(today), std::numeric_limits<std::int64_t>::max()});
    // On a Wednesday, weekday is 3: back 1 gives index 1, Tuesday, and back 2 gives index 0,
    // Monday. On a Monday the loop adds nothing.
    for (int back = 1; back < weekday; ++back)
        groups.push_back({kWeekdays[static_cast<std::size_t>(weekday - back - 1)],
                          days_before(back), days_before(back - 1)});
    // On a Wednesday this is 2, so last week runs from 9 to 2 days back and meets the start of
    // Monday's group.
    int week = weekday - 1; // days back to this week's Monday
    groups.push_back({"Last Week", days_before(week + 7), days_before(week)});
    groups.push_back({"2 Weeks Ago", days_before(week + 14), days_before(week + 7)});
    groups.push_back({"3 Weeks Ago", days_before(week + 21), days_before(week + 14)});
    return groups;
}

// Takes effect at the next use of the store or clock, for folders already made as well. Parts left
// unset return to the defaults.
void SetHistorySource(HistorySource replacement) {
    source() = std::move(replacement);
}

std::shared_ptr<IShellFolder> MakeHistoryFolder() {
    return std::make_shared<RootFolder>();
}

} // namespace platform
