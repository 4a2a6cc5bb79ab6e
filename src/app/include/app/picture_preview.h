#pragma once

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The picture of the Images line selected, shown beside the list from its copy in the URL cache
// (never asked of the network again), scaled to fit; an animated one animates. Below it: its
// pixel size, its size in bytes, its type and its address, or why it cannot be shown (why the
// cache has no copy, where this session saw it: not kept because of "no-store", a failed load,
// still on its way...); then what the page chose among for it (its srcset, its <picture>'s
// sources, its backgrounds). A copy still on its way is shown when it has come.
class PicturePreview {
public:
    PicturePreview(Gtk::Image& picture, Gtk::Label& details);
    ~PicturePreview();
    PicturePreview(const PicturePreview&) = delete;
    PicturePreview& operator=(const PicturePreview&) = delete;

    // The picture of the address, from the cached copy (empty: the list named none).
    void Show(const std::string& address, const std::string& local);
    // No picture, and the text in its place.
    void Clear(const std::string& text);
    // Lines added below the details shown, at most kMaxDetailLines of kMaxDetailLength
    // characters.
    void AddDetails(const std::vector<std::string>& lines);

    // The copy shown (also one that came after the list was made); empty when none is.
    const std::string& shown_copy() const { return shown_copy_; }
    // Whether the preview told why the cache has no copy (it saw what became of its load).
    bool reason_known() const { return reason_known_; }
    // Called when a copy that was on its way has come and is shown.
    std::function<void()> copy_came;

    // The largest side of a picture shown whole; a larger one is scaled down to it.
    static constexpr int kSide = 240;
    // Pictures of more pixels are not decoded: a page may hold one that needs gigabytes.
    static constexpr long long kMaxPixels = 40'000'000;
    // An animation is shown moving up to this many pixels a frame, its first frame beyond.
    static constexpr long long kMaxAnimatedPixels = 2'000'000;
    static constexpr std::size_t kMaxDetailLines = 40;
    static constexpr std::size_t kMaxDetailLength = 400;
    // How often, and how long, a copy on its way is looked for again.
    static constexpr unsigned kWatchMs = 250;
    static constexpr unsigned kWatchTicks = 480;

private:
    void show_copy(const std::string& address, const std::string& local, bool came_late);
    // Says why the cache has no copy; false when the copy is still on its way.
    bool tell_why(const std::string& address);
    bool watch_tick();
    // The first part of the details, above the added lines.
    void set_head(const std::string& text);

    Gtk::Image& picture_;
    Gtk::Label& details_;
    std::string head_;
    std::string added_;
    std::string shown_copy_;
    bool reason_known_ = false;
    std::string watched_;
    unsigned ticks_ = 0;
    sigc::connection watch_;
};
