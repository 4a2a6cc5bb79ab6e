// The main() of every test program: a display, a private HOME, GTK, and GLib warnings that fail
// the test that logged them.

#include "support/private_home.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <gtk/gtk.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Messages that WebKit, GTK or AT-SPI log on a healthy run under Xvfb; nothing else is excused.
// None is needed today: with NO_AT_BRIDGE=1, this process logs no warning while WebKitGTK 2.50
// loads pages (sandboxed or not), prints, opens the inspector and popups, or while GTK shows
// dialogs. Add an entry only for a message seen on a healthy run, with the reason it is harmless:
//     {"Gtk", "part of the message"}, // why it is benign
struct BenignMessage {
    std::string_view domain;
    std::string_view text; // a part of the message
};
constexpr std::array<BenignMessage, 0> benign_messages{};

std::atomic<bool> logged_outside_test{false};

bool is_benign(std::string_view domain, std::string_view message) {
    for (const auto& benign : benign_messages) {
        if (domain == benign.domain && message.find(benign.text) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string_view field_value(const GLogField& field) {
    const auto* text = static_cast<const char*>(field.value);
    if (!text) {
        return {};
    }
    return field.length < 0 ? std::string_view(text)
                            : std::string_view(text, static_cast<size_t>(field.length));
}

GLogWriterOutput fail_on_warning(GLogLevelFlags level, const GLogField* fields, gsize n_fields,
                                 gpointer) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::string_view domain;
        std::string_view message;
        for (gsize i = 0; i < n_fields; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
                domain = field_value(fields[i]);
            } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
                message = field_value(fields[i]);
            }
        }
        if (!is_benign(domain, message)) {
            if (!testing::UnitTest::GetInstance()->current_test_info()) {
                logged_outside_test = true;
            }
            ADD_FAILURE() << ((level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL " : "WARNING ")
                          << (domain.empty() ? "" : domain) << (domain.empty() ? "" : ": ")
                          << message;
        }
    }
    return g_log_writer_default(level, fields, n_fields, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // There is no session bus (see use_private_display_if_none), so no dconf: GTK's dialogs (the
    // file chooser) keep their settings in memory.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    testing_support::use_private_display_if_none();
    // The input helpers drive X11; on a Wayland desktop, use its X server too.
    if (std::getenv("DISPLAY")) {
        setenv("GDK_BACKEND", "x11", 0);
    }

    testing_support::use_private_home();
    g_log_set_writer_func(fail_on_warning, nullptr, nullptr);
    testing::InitGoogleTest(&argc, argv);
    Gtk::Main::init_gtkmm_internals();
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "cannot open the display\n";
        return 1;
    }

    const int result = RUN_ALL_TESTS();
    if (logged_outside_test) {
        std::cerr << "a warning was logged outside any test\n";
        return 1;
    }
    return result;
}
