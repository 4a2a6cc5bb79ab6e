#pragma once

#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace testing_support {

// A fresh folder in the test's private HOME, named after the running test.
inline std::filesystem::path fresh_folder(const std::string& name = "") {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf =
        name.empty() ? std::string(test->test_suite_name()) + "." + test->name() : name;
    std::filesystem::path folder = std::filesystem::path(g_get_home_dir()) / "folders" / leaf;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_url(const std::filesystem::path& path, const std::string& url) {
    write_file(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// Acts on the first shown dialog of the class once it is up, as a user would (a modal dialog runs
// its own loop, so the test answers it from a timer). Gives up after ten seconds.
template <typename Dialog> void when_shown(std::function<void(Dialog&)> act) {
    auto tries = std::make_shared<int>(0);
    Glib::signal_timeout().connect(
        [act, tries] {
            for (Gtk::Window* window : Gtk::Window::list_toplevels())
                if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->get_visible()) {
                    act(*dialog);
                    return false;
                }
            return ++*tries < 500;
        },
        20);
}

// A Windows shortcut built from the published format: header, an item ID list, and link
// information with a local base path and a common path suffix (in UTF-16 too when `unicode`).
inline std::string shell_link_bytes(const std::string& base, const std::string& suffix = "",
                                    bool unicode = false) {
    auto u16 = [](std::string& out, std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    auto u32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto utf16 = [&](const std::string& text) {
        std::string out;
        glong count = 0;
        g_autofree gunichar2* units = g_utf8_to_utf16(text.c_str(), -1, nullptr, &count, nullptr);
        for (glong i = 0; i < count; ++i)
            u16(out, units[i]);
        u16(out, 0);
        return out;
    };
    std::string link;
    u32(link, 0x4C);
    link += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    u32(link, 0x1 | 0x2 | (unicode ? 0x80 : 0)); // HasLinkTargetIDList, HasLinkInfo, IsUnicode
    u32(link, 0x20);                             // file attributes
    link += std::string(24, '\0');               // creation, access and write times
    u32(link, 0);                                // file size
    u32(link, 0);                                // icon index
    u32(link, 1);                                // show command
    u16(link, 0);                                // hot key
    link += std::string(10, '\0');               // reserved
    // An item ID list of one opaque item.
    std::string ids;
    u16(ids, 5);
    ids += "XYZ";
    u16(ids, 0);
    u16(link, static_cast<std::uint16_t>(ids.size()));
    link += ids;
    // Link information: header, volume ID, local base path, suffix (and their UTF-16 forms).
    std::uint32_t header = unicode ? 0x24 : 0x1C;
    std::string volume;
    u32(volume, 0x11);
    u32(volume, 3); // fixed drive
    u32(volume, 0x1234);
    u32(volume, 0x10);
    volume += '\0';
    // Windows writes "?" for what the code page cannot hold; the UTF-16 form is the exact one.
    std::string ansi_base;
    for (const char* c = base.c_str(); *c; c = g_utf8_next_char(c))
        ansi_base += static_cast<unsigned char>(*c) < 0x80 || !unicode
                         ? std::string(c, static_cast<std::size_t>(g_utf8_next_char(c) - c))
                         : std::string("?");
    ansi_base += '\0';
    std::string ansi_suffix = suffix + '\0';
    std::uint32_t volume_at = header;
    std::uint32_t base_at = volume_at + static_cast<std::uint32_t>(volume.size());
    std::uint32_t suffix_at = base_at + static_cast<std::uint32_t>(ansi_base.size());
    std::uint32_t wide_base_at = suffix_at + static_cast<std::uint32_t>(ansi_suffix.size());
    std::string wide_base = unicode ? utf16(base) : "";
    std::uint32_t wide_suffix_at = wide_base_at + static_cast<std::uint32_t>(wide_base.size());
    std::string wide_suffix = unicode ? utf16(suffix) : "";
    std::string info;
    u32(info, 0); // size, set below
    u32(info, header);
    u32(info, 0x1); // VolumeIDAndLocalBasePath
    u32(info, volume_at);
    u32(info, base_at);
    u32(info, 0); // no network link
    u32(info, suffix_at);
    if (unicode) {
        u32(info, wide_base_at);
        u32(info, wide_suffix_at);
    }
    info += volume + ansi_base + ansi_suffix + wide_base + wide_suffix;
    auto size = static_cast<std::uint32_t>(info.size());
    for (int i = 0; i < 4; ++i)
        info[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    link += info;
    u32(link, 0); // no extra data
    return link;
}

} // namespace testing_support
