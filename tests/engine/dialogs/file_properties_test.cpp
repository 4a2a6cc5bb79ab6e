// The "properties" verb for a file: the desktop's file manager over D-Bus when one answers, our
// own window when none does. On a private session bus of this test program.

#include "support/main_loop.h"
#include "support/windows.h"

#include "base/gobject_ptr.h"
#include "dialogs/file_properties.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace testing_support {
namespace {

// A file manager on the bus that records what it is asked to show.
class FakeFileManager {
public:
    // Returns only once the bus has granted the name, so a test that has a manager in hand can
    // send its request straight away. The name's callback writes through this, so the object must
    // stay where it was built.
    explicit FakeFileManager(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = "<node><interface name='org.freedesktop.FileManager1'>"
                                 "<method name='ShowItemProperties'>"
                                 "<arg type='as' name='uris' direction='in'/>"
                                 "<arg type='s' name='startupId' direction='in'/>"
                                 "</method></interface></node>";
        node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
        // The object goes on the connection before the name is requested: a caller that sees the
        // name already finds something answering at this path.
        object_ = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1",
                                                    node_->interfaces[0], &vtable, this, nullptr,
                                                    nullptr);
        name_ = g_bus_own_name_on_connection(
            bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const char*, gpointer self) {
                static_cast<FakeFileManager*>(self)->owned_ = true;
            },
            nullptr, this, nullptr);
        EXPECT_TRUE(run_until([&] { return owned_; })) << "the bus gave us the name";
    }
    ~FakeFileManager() {
        g_bus_unown_name(name_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_dbus_node_info_unref(node_);
        // The next test must not find this manager on the bus.
        bool gone = false;
        // A watch reports the name as vanished also when nobody owns it at the start, so the flag
        // is set whether the bus released the name before or after this call.
        const guint watch = g_bus_watch_name_on_connection(
            bus_, kName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            [](GDBusConnection*, const char*, gpointer flag) { *static_cast<bool*>(flag) = true; },
            &gone, nullptr);
        EXPECT_TRUE(run_until([&] { return gone; })) << "the bus took the name back";
        // The handler writes to a local variable, so the watch has to end before this function
        // returns.
        g_bus_unwatch_name(watch);
    }
    std::vector<std::string> shown;

private:
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        // The ^a&s format allocates the array alone; its strings still belong to the parameters.
        // Hence only the array is freed, and each string is copied into shown.
        g_autofree const char** uris = nullptr;
        const char* startup = nullptr;
        g_variant_get(parameters, "(^a&s&s)", &uris, &startup);
        for (const char** u = uris; u && *u; ++u)
            static_cast<FakeFileManager*>(data)->shown.emplace_back(*u);
        // The method declares no out arguments, so the reply is empty. The caller still needs it
        // to see its call completed.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static constexpr const char* kName = "org.freedesktop.FileManager1";
    // Borrowed, so the connection must outlive the manager, whose destructor still uses it.
    GDBusConnection* bus_;
    GDBusNodeInfo* node_;
    guint object_;
    guint name_;
    bool owned_ = false;
};

class FilePropertiesTest : public ::testing::Test {
protected:
    // g_test_dbus_up points the session bus address of this process at the private bus. It has to
    // come before the first use of the session bus, which would otherwise connect elsewhere.
    static void SetUpTestSuite() {
        bus_ = platform::GObjectPtr<GTestDBus>(g_test_dbus_new(G_TEST_DBUS_NONE));
        g_test_dbus_up(bus_.get());
    }
    static void TearDownTestSuite() {
        g_test_dbus_down(bus_.get());
        bus_.reset();
    }
    FilePropertiesTest() {
        file_ = std::filesystem::path(g_get_user_data_dir()) / "report.txt";
        // The temporary stream closes at the end of the statement, so all 12 characters are in the
        // file before anyone asks for its size.
        std::ofstream(file_) << "twelve bytes";
        // Set outright, because the mode of a new file depends on the umask.
        std::filesystem::permissions(file_, std::filesystem::perms(0640));
    }
    ~FilePropertiesTest() override { close_windows_titled("report.txt"); }

    static platform::GObjectPtr<GTestDBus> bus_;
    std::filesystem::path file_;
};
platform::GObjectPtr<GTestDBus> FilePropertiesTest::bus_;

TEST_F(FilePropertiesTest, TheFileManagerShowsThemWhenOneAnswers) {
    platform::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    ASSERT_TRUE(bus);
    {
        FakeFileManager manager(bus.get());
        platform::show_file_properties(file_.string());
        // The call reaches the manager through the main loop, so it has to run before shown can
        // fill.
        ASSERT_TRUE(run_until([&] { return !manager.shown.empty(); }));
        g_autofree char* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
        // Comparing the whole list also rules out a second request or a second address.
        EXPECT_EQ(manager.shown, std::vector<std::string>{uri});
        // Time for a window that must not come as well.
        run_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(windows_titled("report.txt").empty()) << "no window of ours besides";
    }
}

TEST_F(FilePropertiesTest, OurOwnWindowShowsThemWhenNoneAnswers) {
    // Relies on the bus having no owner for the file manager's name, which is why the fake one
    // waits in its destructor until its name is gone.
    platform::show_file_properties(file_.string());
    GtkWindow* window = wait_for_window("report.txt Properties");
    ASSERT_NE(window, nullptr);
    auto row = [&](const char* name) { return text_of(find_named(GTK_WIDGET(window), name)); };
    EXPECT_EQ(row("Name"), "report.txt");
    EXPECT_EQ(row("Folder"), file_.parent_path().string());
    EXPECT_EQ(row("Size"), "12 bytes");
    // Mode 0640 digit by digit: 6 is rw-, 4 is r--, 0 is ---.
    EXPECT_EQ(row("Permissions"), "rw-r-----");
    EXPECT_FALSE(row("Type").empty());
    EXPECT_FALSE(row("Modified").empty());
}

} // namespace
} // namespace testing_support
