// The main window with pages that do not cooperate: leaving the program, opening menus and
// failures that a page keeps causing.

#include "app/add_html_dialog.h"
#include "app_fixture.h"
#include "support/hang_bound.h"
#include "support/page_script.h"
#include "support/windows.h"
#include "support/xdo.h"

#include "base/errors.h"
#include "base/main_loop.h"
#include "base/user_message.h"
#include "engine/offline_mode.h"

#include <glibmm/main.h>
#include <gtkmm/infobar.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Once loaded, it asks for /spinning and spins.
const std::string kSpin =
    "<!DOCTYPE html><title>Spin</title><body>spin<script>setTimeout(() => { " +
    script_marking("/spinning") + " while (true) {} }, 300)</script>";
constexpr const char* kAlerts = "<!DOCTYPE html><title>Alerts</title><body>alerts"
                                "<script>setTimeout(() => { while (true) alert('again'); }, 300)"
                                "</script>";
constexpr const char* kHolds = "<!DOCTYPE html><title>Holds</title><body>holds<script>"
                               "addEventListener('beforeunload', e => { e.preventDefault(); "
                               "e.returnValue = 'stay'; })</script>";

class HostileAppTest : public AppTest {
protected:
    void serve(const std::string& path, const std::string& body) {
        server.route(path, [body](const Request&) { return Response{.body = body}; });
    }
    // The spinning page's script has begun (since the requests were last cleared).
    bool spinning() { return server.request_count("/spinning") > 0; }
    // The first tab shows a dialog of its page.
    bool dialog_shown() {
        std::function<bool(Gtk::Widget&)> shown = [&](Gtk::Widget& w) {
            if (dynamic_cast<Gtk::InfoBar*>(&w) && w.get_visible())
                return true;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children())
                    if (shown(*child))
                        return true;
            return false;
        };
        return shown(main_browser()->widget());
    }
    // Opens a window again when a case ended the last one; tells whether its home page loaded.
    bool window_again() {
        if (window)
            return true;
        window = TfrmMyBrowser::Create();
        window->show();
        return run_until([&] { return home_loaded(); });
    }
    // Types an address and presses GO from the main loop, as a user would; tells when the
    // handler has returned.
    void go_later(const std::string& address, bool& returned) {
        Glib::signal_idle().connect_once([this, address, &returned] {
            struct Left {
                bool& flag;
                ~Left() { flag = true; }
            } left{returned};
            widget<Gtk::Entry>("edURL")->set_text(address);
            window->btnGoClick();
        });
    }
};

// A page served with "Content-Security-Policy: sandbox" may run no scripts, and the engine
// refuses the browser's own there: it is read through our module all the same. No box appears,
// on load or after; every Document Info view is filled, search marks, design mode turns, the
// event log records the load, and the Edit menu says what the page allows.
TEST_F(HostileAppTest, PageThatMayRunNoScriptsWorksAsAnyOther) {
    server.route("/walled.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Walled</title><body><p>walled word</p>"
                                "<a href=/out>out</a><form name=f><input name=q value=v></form>",
                        .headers = {{"Content-Security-Policy", "sandbox"}}};
    });
    const std::string url = server.url("/walled.html");
    load(main_browser(), url);
    run_for(300ms);
    EXPECT_EQ(messages, std::vector<std::string>{});
    auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OnDocumentComplete " + url), lines.end());
    window->Edit2Click();
    EXPECT_FALSE(widget<Gtk::MenuItem>("Cut1")->get_sensitive());
    EXPECT_FALSE(widget<Gtk::MenuItem>("Paste1")->get_sensitive());
    EXPECT_TRUE(widget<Gtk::MenuItem>("SelectAll1")->get_sensitive());

    user_switch_to(tab_count() - 1);
    auto* infos = widget<Gtk::Notebook>("PageControlInfos");
    for (int page = 0; page < 7; ++page)
        infos->set_current_page(page);
    auto first_row = [&](const char* store) {
        Glib::ustring text;
        auto rows = widget<Gtk::ListStore>(store)->children();
        if (!rows.empty())
            rows.begin()->get_value(0, text);
        return std::string(text);
    };
    EXPECT_EQ(first_row("LbLinksStore"), server.url("/out"));
    EXPECT_TRUE(first_row("LbFieldsStore").starts_with("Name :q ;")) << first_row("LbFieldsStore");
    const std::string source = widget<Gtk::TextView>("SourceEdit")->get_buffer()->get_text();
    EXPECT_NE(source.find("walled word"), std::string::npos);
    user_switch_to(0);

    widget<Gtk::Entry>("edSearchAndHighlight")->set_text("word");
    window->btnSearchAndHighlightClick();
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel1")->get_text(), "1 occurrence marked");
    widget<Gtk::CheckMenuItem>("DesignMode1")->activate();
    EXPECT_TRUE(widget<Gtk::CheckMenuItem>("DesignMode1")->get_active());
    widget<Gtk::CheckMenuItem>("DesignMode1")->activate();
    EXPECT_EQ(messages, std::vector<std::string>{});
}

// Exit while a handler waits on a page ends that wait at once and shows nothing after the
// window has gone.
TEST_F(HostileAppTest, ExitEndsEveryWaitQuietly) {
    serve("/spin.html", kSpin);
    serve("/alerts.html", kAlerts);
    serve("/holds.html", kHolds);
    server.route("/never.html", [](const Request&) {
        return Response{.body = "late", .delay = std::chrono::hours(1)};
    });
    struct Case {
        const char* what;
        std::string first; // loaded before GO, or nothing
        std::string go;
        std::function<bool()> started; // what the first page does has begun
    } cases[] = {
        {"server never answers", "", server.url("/never.html"), [] { return true; }},
        {"page spins", server.url("/spin.html"), server.url("/page_b.html"),
         [&] { return spinning(); }},
        {"page loops alert()", server.url("/alerts.html"), server.url("/page_b.html"),
         [&] { return dialog_shown(); }},
        {"beforeunload holds the page", server.url("/holds.html"), server.url("/page_b.html"),
         [] { return true; }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(window_again()) << c.what;
        server.clear_requests();
        if (!c.first.empty())
            load(main_browser(), c.first);
        ASSERT_TRUE(run_until(c.started)) << c.what;
        // What the page did before GO (a hung page is told once) is not what this test is about.
        messages.clear();
        bool returned = false;
        go_later(c.go, returned);
        // Exit comes while GO waits, as the user's next event inside that wait.
        bool exited = false;
        Glib::signal_timeout().connect_once(
            [&] {
                window->Exit1Click();
                exited = true;
            },
            800);
        EXPECT_TRUE(run_until([&] { return exited; }, 5s)) << c.what;
        EXPECT_TRUE(run_until([&] { return returned; }, 2s)) << c.what;
        EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages[0]);
        messages.clear();
        window.reset();
        run_pending();
        platform::reset_quit_request();
    }
}

// A spinning page gives its tab back: Stop becomes available and ends it, a typed address and
// Home load, and the page's failure is told once.
TEST_F(HostileAppTest, HungPageIsToldOnceAndStopEndsIt) {
    serve("/spin.html", kSpin);
    auto browser = main_browser();
    load(browser, server.url("/spin.html"));
    ASSERT_TRUE(run_until([&] { return spinning(); }));
    // Menus ask the page for their state; the hung page answers none of them.
    for (int i = 0; i < 3; ++i) {
        try {
            window->Edit2Click();
        } catch (...) {
            ReportCurrentException();
        }
    }
    ASSERT_TRUE(browser->Hung());
    EXPECT_EQ(messages, std::vector<std::string>{platform::PageDidNotAnswer::kBusy});
    EXPECT_TRUE(widget<Gtk::ToolButton>("ToolBtnStop")->get_sensitive());
    window->ToolBtnStopClick();
    ASSERT_TRUE(run_until([&] { return !browser->Hung() && !browser->Busy(); }));
    window->ToolBtnHomeClick();
    EXPECT_TRUE(run_until([&] { return home_loaded(); }));
}

// An error raised while a menu opens is told once the menu has closed, with no grab left
// behind: the address bar takes keys again.
TEST_F(HostileAppTest, MenuThatFailsToOpenLeavesNothingBehind) {
    serve("/alerts.html", kAlerts);
    load(main_browser(), server.url("/alerts.html"));
    ASSERT_TRUE(run_until([&] { return dialog_shown(); }));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    Gtk::MenuItem* edit = nullptr;
    for (Gtk::Widget* child : widget<Gtk::MenuBar>("MainMenu1")->get_children())
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "_Edit")
            edit = item;
    ASSERT_NE(edit, nullptr);
    xdo::click(GTK_WIDGET(edit->gobj()), 5, 5);
    ASSERT_TRUE(run_until([&] { return edit->get_submenu()->get_visible(); }));
    xdo::key("Escape");
    ASSERT_TRUE(run_until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{platform::PageDidNotAnswer::kDialog});
    EXPECT_FALSE(edit->get_submenu()->get_visible());
    EXPECT_EQ(gtk_grab_get_current(), nullptr);
    // Keys reach the address bar again.
    widget<Gtk::Entry>("edURL")->grab_focus();
    widget<Gtk::Entry>("edURL")->set_text("");
    xdo::type("abc");
    EXPECT_TRUE(run_until([&] { return widget<Gtk::Entry>("edURL")->get_text() == "abc"; }));
}

// A page that keeps navigating does not overwrite the address the user is typing, and GO
// takes the user away from it.
TEST_F(HostileAppTest, TypingDuringARedirectLoopIsKept) {
    serve("/refresh.html", "<!DOCTYPE html><meta http-equiv=refresh content=0><body>again");
    main_browser()->Navigate(server.url("/refresh.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/refresh.html") >= 5; }));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    widget<Gtk::Entry>("edURL")->grab_focus();
    const std::string typed = server.url("/page_b.html");
    // As users do: select what the bar shows, then type over it.
    xdo::key("ctrl+a");
    xdo::type(typed);
    run_for(500ms); // time for the loop to overwrite the address, which it must not
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), typed);
    xdo::key("Return");
    ASSERT_TRUE(run_until(
        [&] { return main_browser()->LocationURL() == typed && !main_browser()->Busy(); }));
    int count = server.request_count("/refresh.html");
    run_for(500ms); // time for the loop's next round, which must not come
    EXPECT_EQ(server.request_count("/refresh.html"), count);
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), typed);
}

// Stop is there for every page that holds the tab: one that keeps navigating by itself, between
// its loads too, and one that spins while GO waits for it; and it goes once the tab is free.
TEST_F(HostileAppTest, StopIsAvailableWhileAPageHoldsTheTab) {
    const std::pair<const char*, const char*> loops[] = {
        {"/replace.html",
         "<!DOCTYPE html><body>again<script>location.replace(location.href)</script>"},
        {"/refresh.html", "<!DOCTYPE html><meta http-equiv=refresh content=0><body>again"},
        {"/reload.html",
         "<!DOCTYPE html><body>again<script>onload = () => location.reload()</script>"},
    };
    serve("/spin.html", kSpin);
    auto* stop = widget<Gtk::ToolButton>("ToolBtnStop");
    auto browser = main_browser();
    // Looked at every few milliseconds while the loop runs: at any moment the user may click.
    auto disabled_moments = [&] {
        int disabled = 0;
        for (int i = 0; i < 100; ++i) {
            run_for(5ms);
            disabled += stop->get_sensitive() ? 0 : 1;
        }
        return disabled;
    };
    for (const auto& loop : loops) {
        const char* path = loop.first;
        const char* body = loop.second;
        serve(path, body);
        browser->Navigate(server.url(path));
        ASSERT_TRUE(run_until([&] { return server.request_count(path) >= 5; })) << path;
        EXPECT_EQ(disabled_moments(), 0) << path;
        window->ToolBtnStopClick();
        EXPECT_TRUE(run_until([&] { return !stop->get_sensitive(); })) << path;
    }

    load(browser, server.url("/spin.html"));
    ASSERT_TRUE(run_until([&] { return spinning(); }));
    bool returned = false;
    bool stop_while_waiting = false;
    go_later(server.url("/page_b.html"), returned);
    Glib::signal_idle().connect_once([&] { stop_while_waiting = stop->get_sensitive(); });
    ASSERT_TRUE(run_until([&] { return returned; }));
    EXPECT_TRUE(stop_while_waiting);
    EXPECT_EQ(browser->LocationURL(), server.url("/page_b.html"));
    EXPECT_FALSE(stop->get_sensitive());
}

// The program's modal windows that are open.
std::vector<GtkWindow*> modal_windows() {
    std::vector<GtkWindow*> open;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item; item = item->next)
        if (gtk_window_get_modal(GTK_WINDOW(item->data)) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data)))
            open.push_back(GTK_WINDOW(item->data));
    g_list_free(list);
    return open;
}

// Closing the window while a box or dialog of the program is open over it, with a wait under it
// (the inspector's message about a page that does not answer, Add HTML's Load into a page that
// spins), closes it at the first try, box and all, and every wait under the box ends.
TEST_F(HostileAppTest, ClosingTheWindowGoesPastItsBoxes) {
    serve("/spin.html", kSpin);
    // Real boxes, which hold the input as the user's do.
    struct RealBoxes {
        platform::UserMessages* recorder = platform::SetUserMessages(nullptr);
        RealBoxes() { InstallMessageBox(); }
        ~RealBoxes() { platform::SetUserMessages(recorder); }
    } real_boxes;
    struct Case {
        const char* what;
        // Opens the box over the window, from the main loop as the user's action would.
        std::function<void()> open;
    } cases[] = {
        {"the inspector's message",
         [&] {
             widget<Gtk::CheckButton>("chkShowElementInfo")->set_active(true);
             xdo::move(main_browser()->widget().gobj(), 40, 40);
         }},
        {"Add HTML's Load",
         [&] {
             Glib::signal_idle().connect_once([&] { window->AddHTML1Click(); });
             Glib::signal_timeout().connect_once(
                 [] {
                     if (frmAddHTML)
                         gtk_button_clicked(
                             GTK_BUTTON(find_named(GTK_WIDGET(frmAddHTML->gobj()), "Button3")));
                 },
                 500);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(window_again()) << c.what;
        server.clear_requests();
        load(main_browser(), server.url("/spin.html"));
        ASSERT_TRUE(run_until([&] { return spinning(); })) << c.what;
        // Watches from inside the box's own loop: the user closes the window a moment after the
        // box shows; a box still open long after is answered, so that the test ends.
        gint64 closed_at = 0;
        bool box_outlived_close = false;
        auto watch = Glib::signal_timeout().connect(
            [&] {
                const gint64 now = g_get_monotonic_time();
                if (!closed_at && !modal_windows().empty()) {
                    closed_at = now;
                    Glib::signal_timeout().connect_once(
                        [&] {
                            GdkEvent* close = gdk_event_new(GDK_DELETE);
                            close->any.window =
                                GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
                            close->any.send_event = TRUE;
                            gdk_event_put(close);
                            gdk_event_free(close);
                        },
                        300);
                } else if (closed_at && now - closed_at > 3'000'000) {
                    for (GtkWindow* box : modal_windows()) {
                        box_outlived_close = true;
                        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
                    }
                }
                return true;
            },
            50);
        c.open();
        EXPECT_TRUE(run_until([&] { return closed_at && !window->get_visible(); }, 10s)) << c.what;
        EXPECT_TRUE(run_until([&] { return modal_windows().empty(); }, 5s)) << c.what;
        watch.disconnect();
        EXPECT_FALSE(box_outlived_close) << c.what;
        EXPECT_TRUE(platform::quit_requested()) << c.what;
        window.reset();
        run_pending();
        platform::reset_quit_request();
    }
}

// Addresses that fail to load, or load as something else, end GO at once with a page (ours or
// the one shown before) and leave nothing for the user to dismiss, also when tried again.
TEST_F(HostileAppTest, FailingAddressesLeaveNoMessage) {
    // A loaded machine can leave the page's answers to the menus' questions late: late is not
    // hung, and this test is not about hung pages.
    HangBound bound(std::chrono::seconds(15));
    server.route("/file.bin", [](const Request&) {
        return Response{.content_type = "application/octet-stream", .body = std::string(64, 'x')};
    });
    struct Online {
        ~Online() { platform::set_offline(false); }
    } online;
    struct Case {
        const char* what;
        std::string address;
        bool offline = false;
    } cases[] = {
        {"missing file", "file:///tmp/zelvane-nonexistent-page.html"},
        {"a scheme without a loader", "ftp://127.0.0.1:9/file.txt"},
        {"a script address", "javascript:void(document.title='typed')"},
        {"a download", server.url("/file.bin")},
        {"offline", server.url("/page_b.html"), true},
    };
    for (const Case& c : cases) {
        platform::set_offline(c.offline);
        for (int round = 0; round < 3; ++round) {
            widget<Gtk::Entry>("edURL")->set_text(c.address);
            window->btnGoClick();
            // Opening the menus asks the document for their state.
            try {
                window->Edit2Click();
                window->View1Click();
            } catch (...) {
                ReportCurrentException();
            }
            run_for(100ms); // time for a message, which must not come
        }
        EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages[0]);
        messages.clear();
    }
}

} // namespace
} // namespace testing_support
