/*
 * Shows the URL cache's copy of a picture with its size and type, or the reason why there is none.
 * Show starts over with Clear, then either draws the copy through show_copy or asks tell_why; a
 * copy still on its way is polled for by a timer, whose watch_tick goes on to the same two
 * methods. The label holds head_ followed by added_, so lines put in by AddDetails stay when a
 * late copy changes the head.
 */
#include "app/picture_preview.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbufanimation.h>
#include <glibmm/main.h>

#include "engine/url_cache_lookup.h"
#include "wbfuncs/url_cache.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

using Why = platform::UrlCacheMiss::Why;

// Why the cache has no copy, in the words the user reads.
std::string why_not_in_cache(const platform::UrlCacheMiss& miss) {
    const std::string& detail = miss.detail;
    switch (miss.why) {
    case Why::NotSeen:
        break;
    case Why::CacheOff:
        return "Not in Zelvane's URL cache: the cache is off (UrlCacheMB=0 in settings.ini).";
    case Why::NotWebAddress:
        // With the detail "ftp" the sentence ends in ", not from ftp: addresses."; with none it
        // ends at "only.".
        return "Not in Zelvane's URL cache: it keeps pictures loaded over http and https only" +
               (detail.empty() ? std::string(".") : ", not from " + detail + ": addresses.");
    case Why::Loading:
        return "Not in Zelvane's URL cache yet: the page is still loading it. It is shown here "
               "once it has come.";
    case Why::OnItsWay:
        return "Not in Zelvane's URL cache yet: its copy is on its way into the cache. It is "
               "shown here once it has come.";
    case Why::NoStore:
        return "Not kept in Zelvane's URL cache: the server's answer said \u201cCache-Control: "
               "no-store\u201d, which lets no cache keep it.";
    case Why::Private:
        return "Not kept in Zelvane's URL cache: the server's answer said \u201cCache-Control: "
               "private\u201d, and the cache keeps nothing that a server keeps to you.";
    case Why::HttpStatus:
        return "Not kept in Zelvane's URL cache: the server answered \u201c" + detail +
               "\u201d, not with the picture.";
    case Why::LoadFailed:
        return "Not kept in Zelvane's URL cache: its load failed (" + detail + ").";
    case Why::NotKeptType:
        return "Not kept in Zelvane's URL cache: the server sent it as \u201c" + detail +
               "\u201d, which is no picture, style sheet or script.";
    case Why::NotAPicture:
        return "Not kept in Zelvane's URL cache: the server named no type for it, and its bytes "
               "are not a picture.";
    case Why::TooLarge:
        return "Not kept in Zelvane's URL cache: it is larger than the cache's size "
               "(UrlCacheMB in settings.ini).";
    case Why::BytesGone:
        return "Not kept in Zelvane's URL cache: the engine no longer held its bytes when they "
               "were asked for" +
               (detail.empty() ? std::string(", as it does with a picture it cannot decode.")
                               : " (" + detail + ").");
    case Why::NotWritten:
        return "Not kept in Zelvane's URL cache: the disk could not keep up with the copies.";
    case Why::Gone:
        return "No longer in Zelvane's URL cache: its copy was kept, and has gone since (the "
               "cache lets its oldest copies go to stay within its size, and drops one it cannot "
               "write).";
    }
    return "Not in Zelvane's URL cache: Zelvane saw no load of it since it started or its cache "
           "was emptied (the engine kept no copy, or the page did not load it).";
}

bool on_its_way(const platform::UrlCacheMiss& miss) {
    // These two may still turn into a copy, so they alone keep the timer running.
    return miss.why == Why::Loading || miss.why == Why::OnItsWay;
}

} // namespace

PicturePreview::PicturePreview(Gtk::Image& picture, Gtk::Label& details)
    : picture_(picture), details_(details) {}

PicturePreview::~PicturePreview() {
    // The timer's lambda holds this, so it must not outlive the object.
    watch_.disconnect();
}

void PicturePreview::set_head(const std::string& text) {
    head_ = text;
    details_.set_text(head_ + added_);
}

void PicturePreview::Clear(const std::string& text) {
    // A tick for the previous address would otherwise write over the new text.
    watch_.disconnect();
    picture_.clear();
    shown_copy_.clear();
    reason_known_ = false;
    // Emptied before set_head, which would put the old details back under the new text.
    added_.clear();
    set_head(text);
}

void PicturePreview::AddDetails(const std::vector<std::string>& lines) {
    // A page may give a picture a srcset of thousands of candidates, or an address of megabytes:
    // the label shows the first lines, each cut short, and says what it left out.
    std::string text;
    const std::size_t shown = std::min(lines.size(), kMaxDetailLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += '\n';
        // Lengths count characters, not bytes, and the cut falls between two characters, so that
        // no UTF-8 sequence is split.
        if (g_utf8_strlen(lines[i].c_str(), -1) <= static_cast<glong>(kMaxDetailLength)) {
            text += lines[i];
        } else {
            const char* end = g_utf8_offset_to_pointer(lines[i].c_str(), kMaxDetailLength);
            text.append(lines[i].c_str(), end) += "\u2026";
        }
    }
    // With two lines more than kMaxDetailLines this adds "(2 more lines not shown)". The limit
    // holds for one call; a further call adds its own lines below.
    if (shown < lines.size())
        text += "\n(" + std::to_string(lines.size() - shown) + " more lines not shown)";
    added_ += text;
    details_.set_text(head_ + added_);
}

void PicturePreview::Show(const std::string& address, const std::string& local) {
    // Drops the details too, so AddDetails has to follow Show, not come before it.
    Clear("");
    if (!local.empty()) {
        show_copy(address, local, false);
        return;
    }
    if (tell_why(address))
        return;
    // On its way: looked for again until it has come (or the line is left).
    watched_ = address;
    ticks_ = 0;
    watch_ = Glib::signal_timeout().connect([this] { return watch_tick(); }, kWatchMs);
}

// Returns false while the copy may still come, true when there is nothing to wait for;
// reason_known_ becomes false just for NotSeen.
bool PicturePreview::tell_why(const std::string& address) {
    const platform::UrlCacheMiss miss = platform::WhyNotInUrlCache(address);
    reason_known_ = miss.why != Why::NotSeen;
    set_head(
        address + "\n" + why_not_in_cache(miss) +
        (miss.why == Why::NotSeen ? " It is not asked of the network again to show it here." : ""));
    return !on_its_way(miss);
}

bool PicturePreview::watch_tick() {
    const std::string address = watched_;
    // Returning true keeps the timer. If kWatchTicks were 3, ticks 1 and 2 would go on and tick 3
    // would end the watch, leaving the last text in place.
    if (on_its_way(platform::WhyNotInUrlCache(address)))
        return ++ticks_ < kWatchTicks;
    std::string local;
    if (wbfuncs::FindInUrlCache(address, local)) {
        show_copy(address, local, true);
        if (copy_came)
            copy_came();
    } else {
        tell_why(address);
    }
    return false;
}

void PicturePreview::show_copy(const std::string& address, const std::string& local,
                               bool came_late) {
    const std::string late = came_late ? "\nIts copy came after the list was made." : "";
    // No picture: why, in its place.
    auto fail = [this, &late](const std::string& text) {
        picture_.clear();
        set_head(text + late);
    };
    std::error_code error;
    // The file may be gone by now; with an error_code that becomes a message in the label and not
    // an exception.
    const auto bytes = std::filesystem::file_size(local, error);
    if (error) {
        fail(address + "\nIts copy in the URL cache cannot be read: " + error.message());
        return;
    }
    int width = 0;
    int height = 0;
    // Finds the size and format without decoding the whole picture, so the limit below can turn a
    // huge one away first. The format belongs to gdk-pixbuf and is not freed here.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(local.c_str(), &width, &height);
    if (!format) {
        fail(address + "\n" + std::to_string(bytes) +
             " bytes in the URL cache, not in a picture format Zelvane can show.");
        return;
    }
    std::string type = "picture";
    // The array is the caller's to free; the first type is used, and "picture" stands when there
    // is none.
    if (gchar** types = gdk_pixbuf_format_get_mime_types(format)) {
        if (types[0])
            type = types[0];
        g_strfreev(types);
    }
    const std::string facts = std::to_string(width) + " \u00d7 " + std::to_string(height) +
                              " pixels, " + std::to_string(bytes) + " bytes, " + type;
    // The product needs 64 bits: 50000 × 50000 is 2,500,000,000, above the largest 32-bit int,
    // 2,147,483,647.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        fail(facts + "\n" + address + "\nToo large to show here.");
        return;
    }
    g_autofree char* name = gdk_pixbuf_format_get_name(format);
    // Points into name, so it must not be used once name is freed at the end of the function.
    const std::string_view kind = name ? name : "";
    const bool may_animate = kind == "gif" || kind == "webp" || kind == "ani";
    try {
        Glib::RefPtr<Gdk::PixbufAnimation> animation;
        // Every frame of an animation is decoded: only small ones are.
        if (may_animate && static_cast<long long>(width) * height <= kMaxAnimatedPixels)
            animation = Gdk::PixbufAnimation::create_from_file(local);
        // An animation keeps its own size, while a file with a single frame is drawn as a still. A
        // still larger than kSide is fitted into that square in proportion: one twice kSide wide
        // and kSide high comes out kSide wide and half as high. Smaller ones skip the scaling
        // call, which would enlarge them.
        if (animation && !animation->is_static_image())
            picture_.set(animation);
        else if (width <= kSide && height <= kSide)
            picture_.set(Gdk::Pixbuf::create_from_file(local));
        else
            picture_.set(Gdk::Pixbuf::create_from_file(local, kSide, kSide, true));
    } catch (const Glib::Error& e) {
        fail(facts + "\n" + address + "\nIts copy cannot be decoded: " + e.what());
        return;
    }
    // Set once decoding has succeeded: after a failure above, shown_copy_ stays empty, as Clear
    // left it.
    shown_copy_ = local;
    set_head(facts + "\n" + address + late);
}
