/*
 * Shows a file's properties through the desktop's file manager, or in a window of our own when
 * that fails. The work runs as a chain of asynchronous calls: get the session bus, then send the
 * request, and a failure at either step leads to show_file_property_window. Both steps pass their
 * callback a heap copy of the path, because the caller's string may be gone when the answer comes.
 */
#include "dialogs/file_properties.h"

#include "base/gobject_ptr.h"

#include "page_properties.h"

#include <gio/gio.h>

#include <memory>

namespace platform {
namespace {

// A file manager that has to start first may take a while; none at all answers at once.
constexpr int kCallTimeoutMs = 10000;

// Walks the nine permission bits from the owner's read bit down, so 0644 (110 100 100) gives
// "rw-r--r--". Higher bits, such as the file type, are ignored.
std::string permissions_of(guint32 mode) {
    std::string text;
    const char* letters = "rwxrwxrwx";
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? letters[8 - bit] : '-';
    return text;
}

// An empty text means that the file system doesn't supply this time. Without the test, the missing
// value would read as 0 and be shown as a date.
std::string file_time(GFileInfo* info, const char* attribute) {
    if (!g_file_info_has_attribute(info, attribute))
        return {};
    return describe_time(static_cast<long long>(g_file_info_get_attribute_uint64(info, attribute)));
}

void call_file_manager(GDBusConnection* bus, const std::string& path) {
    // The conversion needs an absolute path; when it fails there is nothing to ask the file
    // manager about, so our own window is shown at once.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        show_file_property_window(path);
        return;
    }
    // The "^as" in the format reads an array ended by null and copies its strings, so the URI may
    // be freed as soon as the call has been started.
    const char* uris[] = {uri, nullptr};
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItemProperties", g_variant_new("(^ass)", uris, ""),
        nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Taking ownership first frees the path whether or not a reply came.
            std::unique_ptr<std::string> file(static_cast<std::string*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // The arrival of a reply is enough, and its content is not read. An error, the timeout
            // of 10 seconds included, opens our own window.
            if (reply)
                return;
            show_file_property_window(*file);
        },
        new std::string(path));
}

} // namespace

void show_file_properties(const std::string& path) {
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::string> file(static_cast<std::string*>(data));
            g_autoptr(GError) error = nullptr;
            GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &error));
            if (!bus) {
                show_file_property_window(*file);
                return;
            }
            // This callback's reference to the bus ends with it; the pending call holds its own.
            call_file_manager(bus.get(), *file);
        },
        new std::string(path));
}

void show_file_property_window(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // The query blocks until it is answered. When it fails, for instance because the file is gone,
    // info is null and the window shows just the name and folder.
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), "standard::*,time::*,unix::mode",
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    g_autofree char* name = g_path_get_basename(path.c_str());
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    std::vector<PropertyRow> rows{{"Name", name}};
    if (info) {
        const char* type = g_file_info_get_content_type(info.get());
        g_autofree char* description = type ? g_content_type_get_description(type) : nullptr;
        rows.push_back({"Type", description ? description : ""});
    }
    // Rows are shown in the order they are added, so info is tested twice to keep the folder
    // between the type and the size.
    rows.push_back({"Folder", folder});
    if (info) {
        rows.push_back({"Size", describe_size(g_file_info_get_size(info.get()))});
        for (const auto& [row, attribute] : {std::pair{"Created", G_FILE_ATTRIBUTE_TIME_CREATED},
                                             std::pair{"Modified", G_FILE_ATTRIBUTE_TIME_MODIFIED},
                                             std::pair{"Accessed", G_FILE_ATTRIBUTE_TIME_ACCESS}}) {
            std::string when = file_time(info.get(), attribute);
            // A time that isn't known gets no row; many file systems have no creation time.
            if (!when.empty())
                rows.push_back({row, when});
        }
        if (g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_UNIX_MODE))
            rows.push_back({"Permissions", permissions_of(g_file_info_get_attribute_uint32(
                                               info.get(), G_FILE_ATTRIBUTE_UNIX_MODE))});
    }
    show_property_window(std::string(name) + " Properties", rows, nullptr);
}

} // namespace platform
