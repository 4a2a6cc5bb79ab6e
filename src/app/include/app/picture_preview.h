#pragma once

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <string>
#include <vector>

// The picture of the Images line selected, shown beside the list from its copy in the URL cache
// (never asked of the network again), scaled to fit; an animated one animates. Below it: its
// pixel size, its size in bytes, its type and its address, or why it cannot be shown; then what
// the page chose among for it (its srcset, its <picture>'s sources, its backgrounds).
class PicturePreview {
public:
    PicturePreview(Gtk::Image& picture, Gtk::Label& details);

    // The picture of the address, from the cached copy (empty: there is none).
    void Show(const std::string& address, const std::string& local);
    // No picture, and the text in its place.
    void Clear(const std::string& text);
    // Lines added below the details shown, at most kMaxDetailLines of kMaxDetailLength
    // characters.
    void AddDetails(const std::vector<std::string>& lines);

    // The largest side of a picture shown whole; a larger one is scaled down to it.
    static constexpr int kSide = 240;
    // Pictures of more pixels are not decoded: a page may hold one that needs gigabytes.
    static constexpr long long kMaxPixels = 40'000'000;
    // An animation is shown moving up to this many pixels a frame, its first frame beyond.
    static constexpr long long kMaxAnimatedPixels = 2'000'000;
    static constexpr std::size_t kMaxDetailLines = 40;
    static constexpr std::size_t kMaxDetailLength = 400;

private:
    Gtk::Image& picture_;
    Gtk::Label& details_;
};
