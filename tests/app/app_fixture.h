#pragma once

#include "app/main_window.h"
#include "app/message_box.h"
#include "support/main_loop.h"
#include "support/test_server.h"
#include "support/window_access.h"

#include "base/settings.h"
#include "base/user_message.h"
#include "wbfuncs/wbfuncs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real main window, shown, with its home page loaded; message boxes are recorded instead
// of shown.
class AppTest : public ::testing::Test {
protected:
    AppTest() : server(ZELVANE_FIXTURES_DIR) {
        static bool handler_installed = false;
        if (!handler_installed) {
            InstallErrorHandler();
            handler_installed = true;
        }
        window = TfrmMyBrowser::Create();
        window->set_default_size(1000, 700);
        window->show();
        window->FormShow();
        EXPECT_TRUE(run_until([&] { return home_loaded(); }));
    }
    ~AppTest() override {
        window.reset();
        run_pending();
    }

    // A widget of the window by its id in the layout; throws when the layout has none.
    template <typename T> T* widget(const std::string& id) {
        return MainWindowTestAccess::find<T>(*window, id);
    }
    TfrmMyBrowser::BrowserPtr& main_browser() {
        return MainWindowTestAccess::main_browser(*window);
    }
    Gtk::ListStore& event_log() {
        return *MainWindowTestAccess::find<Gtk::ListStore>(*window, "lvEventLogStore");
    }

    bool home_loaded() {
        auto b = main_browser();
        return b->ReadyState() == platform::READYSTATE_COMPLETE &&
               b->LocationURL() == platform::kStartPageAddress && !b->Busy();
    }

    // Loads a page into a browser and waits for it.
    void load(const TfrmMyBrowser::BrowserPtr& browser, const std::string& url) {
        browser->Navigate(url);
        wbfuncs::WaitForBrowser(browser);
        ASSERT_TRUE(run_until([&] { return !browser->Busy(); }));
    }

    int tab_count() { return widget<Gtk::Notebook>("PageControl")->get_n_pages(); }
    int active_index() { return widget<Gtk::Notebook>("PageControl")->get_current_page(); }
    std::string caption(int index) {
        return window->PageCaption(widget<Gtk::Notebook>("PageControl")->get_nth_page(index));
    }
    // A tab switch as a user makes it (the tab-change handlers run).
    void user_switch_to(int index) {
        widget<Gtk::Notebook>("PageControl")->set_current_page(index);
    }

    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        for (const auto& row : event_log().children()) {
            Glib::ustring text;
            row.get_value(0, text);
            lines.push_back(text);
        }
        return lines;
    }

    // Writes the program's settings file and reads it again.
    static void write_settings(const std::string& body) {
        auto dir = std::filesystem::path(g_get_user_config_dir()) / "zelvane";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "settings.ini") << "[General]\n" << body;
        platform::reload_settings();
    }

    TestServer server;
    std::unique_ptr<TfrmMyBrowser> window;
    std::vector<std::string> messages;

private:
    // Fills messages with the texts the program shows.
    class Recorder : public platform::UserMessages {
    public:
        explicit Recorder(std::vector<std::string>& texts)
            : texts_(texts), previous_(platform::SetUserMessages(this)) {}
        ~Recorder() override { platform::SetUserMessages(previous_); }
        void show(platform::MessageKind, const std::string& text) override {
            texts_.push_back(text);
        }
        bool ask(const std::string& question) override {
            texts_.push_back(question);
            return false;
        }

    private:
        std::vector<std::string>& texts_;
        platform::UserMessages* previous_;
    };
    Recorder recorder_{messages};
};

} // namespace testing_support
