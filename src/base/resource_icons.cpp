#include "base/resource_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <map>
#include <string_view>

extern "C" GResource* zelvane_get_resource(void);

namespace platform {
namespace {

// A module of ours: a folder of numbered icons in the resources. Once loaded it stays, with
// the icons it has decoded, so that a lookup at every paint costs next to nothing.
struct IconModule {
    std::string folder;
    std::map<unsigned, Glib::RefPtr<Gdk::Pixbuf>> decoded;

    Glib::RefPtr<Gdk::Pixbuf> icon(unsigned number) {
        auto found = decoded.find(number);
        if (found != decoded.end())
            return found->second;
        std::string path = folder + "/" + std::to_string(number) + ".png";
        GdkPixbuf* raw = gdk_pixbuf_new_from_resource_at_scale(path.c_str(), 16, 16, TRUE, nullptr);
        Glib::RefPtr<Gdk::Pixbuf> pixbuf = raw ? Glib::wrap(raw) : Glib::RefPtr<Gdk::Pixbuf>();
        decoded.emplace(number, pixbuf);
        return pixbuf;
    }
};

IconModule* load_module(std::string_view name) {
    // Referencing the bundle keeps the linker from dropping it from a static link: a program may
    // use our icons and nothing else of the resources.
    static GResource* bundle [[maybe_unused]] = zelvane_get_resource();
    static std::map<std::string, IconModule, std::less<>> modules = {
        {"zelvane-zones", IconModule{"/org/zelvane/zones", {}}},
    };
    auto found = modules.find(name);
    return found == modules.end() ? nullptr : &found->second;
}

} // namespace

bool LoadIconFromResource(const std::string& icon_path, Icon& icon) {
    size_t hash = icon_path.find('#');
    if (hash == std::string::npos)
        return false;
    IconModule* module = load_module(std::string_view(icon_path).substr(0, hash));
    if (!module)
        return false;
    // "#" and decimal digits name a numbered resource; any other name finds no icon.
    std::string_view digits = std::string_view(icon_path).substr(hash + 1);
    unsigned number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        icon.Handle.reset();
    else
        icon.Handle = module->icon(number);
    return true;
}

} // namespace platform
