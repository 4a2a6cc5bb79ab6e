/*
 * Shows a picture from its cached file, with a label of facts beneath or, failing that, a text
 * saying why not. Show goes from cheap checks to costly ones: the file's size, its format and
 * dimensions, and only then the decoding, so that a huge picture is turned away before memory is
 * spent on its pixels. Each failure ends in Clear, which also removes the picture shown before.
 * AddDetails appends to the label, so it has to come after Show or Clear, which overwrite it.
 */
#include "app/picture_preview.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbufanimation.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

PicturePreview::PicturePreview(Gtk::Image& picture, Gtk::Label& details)
    : picture_(picture), details_(details) {}

void PicturePreview::Clear(const std::string& text) {
    picture_.clear();
    details_.set_text(text);
}

void PicturePreview::AddDetails(const std::vector<std::string>& lines) {
    // A page may give a picture a srcset of thousands of candidates, or an address of megabytes:
    // the label shows the first lines, each cut short, and says what it left out.
    std::string text = details_.get_text();
    const std::size_t shown = std::min(lines.size(), kMaxDetailLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += '\n';
        // Counts characters, not bytes, so text beyond ASCII is not cut too early.
        if (g_utf8_strlen(lines[i].c_str(), -1) <= static_cast<glong>(kMaxDetailLength)) {
            text += lines[i];
        } else {
            // Finds the byte where the character limit falls, so the cut never splits a UTF-8
            // sequence.
            const char* end = g_utf8_offset_to_pointer(lines[i].c_str(), kMaxDetailLength);
            text.append(lines[i].c_str(), end) += "\u2026";
        }
    }
    // With kMaxDetailLines + 5 lines given, this adds "(5 more lines not shown)".
    if (shown < lines.size())
        text += "\n(" + std::to_string(lines.size() - shown) + " more lines not shown)";
    details_.set_text(text);
}

void PicturePreview::Show(const std::string& address, const std::string& local) {
    if (local.empty()) {
        Clear(address + "\nNot in Zelvane's URL cache (the engine kept no copy, or the page did "
                        "not load it): it is not asked of the network again to show it here.");
        return;
    }
    std::error_code error;
    const auto bytes = std::filesystem::file_size(local, error);
    if (error) {
        Clear(address + "\nIts copy in the URL cache cannot be read: " + error.message());
        return;
    }
    int width = 0;
    int height = 0;
    // Reads only as much of the file as it takes to learn the format and size; no pixels are
    // decoded.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(local.c_str(), &width, &height);
    if (!format) {
        Clear(address + "\n" + std::to_string(bytes) +
              " bytes in the URL cache, not in a picture format Zelvane can show.");
        return;
    }
    std::string type = "picture";
    // The list and its strings belong to the caller, hence g_strfreev after the first type has
    // been copied.
    if (gchar** types = gdk_pixbuf_format_get_mime_types(format)) {
        if (types[0])
            type = types[0];
        g_strfreev(types);
    }
    const std::string facts = std::to_string(width) + " \u00d7 " + std::to_string(height) +
                              " pixels, " + std::to_string(bytes) + " bytes, " + type;
    // The product is taken in long long because two int sides can overflow: 65536 × 65536 is
    // already 2^32.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        Clear(facts + "\n" + address + "\nToo large to show here.");
        return;
    }
    g_autofree char* name = gdk_pixbuf_format_get_name(format);
    const std::string_view kind = name ? name : "";
    // Only formats that can hold several frames are worth trying as an animation.
    const bool may_animate = kind == "gif" || kind == "webp" || kind == "ani";
    try {
        Glib::RefPtr<Gdk::PixbufAnimation> animation;
        // Every frame of an animation is decoded: only small ones are.
        if (may_animate && static_cast<long long>(width) * height <= kMaxAnimatedPixels)
            animation = Gdk::PixbufAnimation::create_from_file(local);
        // A GIF with a single frame, or one above kMaxAnimatedPixels, is shown as a still picture.
        // Small pictures keep their size, since the scaling loader would enlarge them to kSide;
        // larger ones shrink to fit with their proportions kept.
        if (animation && !animation->is_static_image())
            picture_.set(animation);
        else if (width <= kSide && height <= kSide)
            picture_.set(Gdk::Pixbuf::create_from_file(local));
        else
            picture_.set(Gdk::Pixbuf::create_from_file(local, kSide, kSide, true));
    } catch (const Glib::Error& e) {
        Clear(facts + "\n" + address + "\nIts copy cannot be decoded: " + e.what());
        return;
    }
    // Set last, so the facts stand alone only once a picture has been set.
    details_.set_text(facts + "\n" + address);
}
