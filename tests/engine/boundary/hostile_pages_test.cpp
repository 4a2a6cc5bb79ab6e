// Pages that do not cooperate: scripts that spin, dialogs that never end, redirect loops,
// addresses the engine cannot load, missing files, crashed web processes. The browser never
// stays stuck on them, every wait ends, and the same failure is not raised over and over.

#include "support/browser_fixture.h"
#include "support/hang_bound.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include "base/errors.h"
#include "base/main_loop.h"
#include "base/settings.h"
#include "engine/web_view.h"

#include <gtkmm/dialog.h>
#include <gtkmm/infobar.h>

#include <glibmm/main.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Once loaded, it asks for /spinning and spins.
const std::string kSpinAfterLoad = "<!DOCTYPE html><title>Spin</title><body>spin<script>"
                                   "setTimeout(() => { " +
                                   script_marking("/spinning") + " while (true) {} }, 50)</script>";
constexpr const char* kSpinDuringLoad =
    "<!DOCTYPE html><title>Spin</title><body>spin<script>while (true) {}</script>";
constexpr const char* kAlertLoop = "<!DOCTYPE html><title>Alerts</title><body>alerts"
                                   "<script>setTimeout(() => { while (true) alert('again'); }, "
                                   "50)</script>";

// Pages that navigate again and again by themselves, each round without any action of the user.
struct Loop {
    const char* path;
    const char* body;
};
const Loop kLoops[] = {
    {"/refresh.html", "<!DOCTYPE html><meta http-equiv=refresh content=0><body>again"},
    {"/replace.html", "<!DOCTYPE html><body>again<script>location.replace(location.href)</script>"},
    {"/replace_later.html", "<!DOCTYPE html><body>again<script>"
                            "setTimeout(() => location.replace(location.href), 0)</script>"},
    {"/reload.html", "<!DOCTYPE html><body>again<script>onload = () => location.reload()</script>"},
};
// When the test acts in a round of a loop, in milliseconds after a request of the loop reached
// the server (-1: while the server answers it): the next document on its way, committing,
// loaded, or about to go again.
constexpr int kMoments[] = {-1, 0, 5, 12, 25, 40};

class HostilePageTest : public BrowserTest {
protected:
    void serve(const std::string& path, const std::string& body) {
        server.route(path, [body](const Request&) { return Response{.body = body}; });
    }
    // Loads the page that spins and waits until its script has begun to.
    void load_spinning() {
        const int before = server.request_count("/spinning");
        load(server.url("/spin.html"));
        EXPECT_TRUE(run_until([&] { return server.request_count("/spinning") > before; }));
    }
    bool settled() {
        return browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy();
    }
    // The document answers calls (our own pages included).
    bool answers() {
        try {
            auto shown = browser->Document();
            return shown && shown->as_html_document().readyState() == "complete";
        } catch (const platform::Error&) {
            return false;
        }
    }
    // Runs the loop, then acts once at the moment given (see kMoments) after one of its requests.
    void act_during(const Loop& loop, int moment, const std::function<void()>& act) {
        bool armed = false;
        bool scheduled = false;
        bool acted = false;
        const std::string body = loop.body;
        server.route(loop.path, [&, body, moment](const Request&) {
            if (armed && !scheduled) {
                scheduled = true;
                auto act_now = [&] {
                    act();
                    acted = true;
                };
                if (moment < 0)
                    act_now();
                else
                    Glib::signal_timeout().connect_once(act_now, moment);
            }
            return Response{.body = body};
        });
        browser->Navigate(server.url(loop.path));
        EXPECT_TRUE(run_until([&] { return server.request_count(loop.path) >= 3; }));
        armed = true;
        EXPECT_TRUE(run_until([&] { return acted; }));
        serve(loop.path, body);
    }
    // The loop makes no more requests.
    void expect_loop_over(const Loop& loop, const std::string& what) {
        // A request the engine sent just before the loop ended may still be on its way: nothing
        // tells when it lands, so it gets this long.
        run_for(300ms);
        int count = server.request_count(loop.path);
        run_for(500ms); // time for the loop's next rounds, which must not come
        EXPECT_EQ(server.request_count(loop.path), count) << what << ": the loop goes on";
    }
    bool dialog_shown() {
        bool shown = false;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (dynamic_cast<Gtk::InfoBar*>(&w) && w.get_visible())
                shown = true;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children())
                    walk(*child);
        };
        walk(browser->widget());
        return shown;
    }
};

// A page that spins keeps its tab only until the engine says it stopped answering: then each
// way of leaving it works, and the calls into it fail at once.
TEST_F(HostilePageTest, HungPageLetsItsTabGo) {
    serve("/spin.html", kSpinAfterLoad);
    struct Case {
        const char* what;
        std::function<void(platform::WebBrowser&)> leave;
        std::string lands_on;
    } cases[] = {
        {"navigate", [&](platform::WebBrowser& b) { b.Navigate(server.url("/page_b.html")); },
         server.url("/page_b.html")},
        {"navigate without history",
         [&](platform::WebBrowser& b) {
             b.Navigate(server.url("/page_b.html"), platform::navNoHistory);
         },
         server.url("/page_b.html")},
        {"back", [&](platform::WebBrowser& b) { b.GoBack(); }, server.url("/page_a.html")},
        {"stop", [&](platform::WebBrowser& b) { b.Stop(); }, server.url("/spin.html")},
    };
    for (const Case& c : cases) {
        load(server.url("/page_a.html"));
        load_spinning();
        // The first call finds the page hung; the next ones fail at once.
        browser->channel()->timeout = 1h;
        EXPECT_THROW(document().readyState(), platform::PageDidNotAnswer) << c.what;
        EXPECT_TRUE(browser->Hung()) << c.what;
        EXPECT_THROW(document().readyState(), platform::PageDidNotAnswer) << c.what;
        browser->channel()->timeout = 10s;
        server.clear_requests();
        c.leave(*browser);
        ASSERT_TRUE(run_until([&] { return settled() && answers(); })) << c.what;
        EXPECT_EQ(browser->LocationURL(), c.lands_on) << c.what;
        EXPECT_FALSE(browser->Hung()) << c.what;
    }
    // Closing a browser on a hung page takes no longer than closing any other.
    load_spinning();
    EXPECT_THROW(document().readyState(), platform::PageDidNotAnswer);
    browser->Close();
    EXPECT_FALSE(browser->alive());
}

// A navigation sent before the engine noticed the hang still lands once it does.
TEST_F(HostilePageTest, NavigationSentToAHungPageLandsWhenTheHangIsSeen) {
    serve("/spin.html", kSpinAfterLoad);
    load_spinning();
    ASSERT_FALSE(browser->Hung());
    browser->Navigate(server.url("/page_b.html"), platform::navNoHistory);
    ASSERT_TRUE(run_until([&] { return settled() && answers(); }));
    EXPECT_EQ(browser->LocationURL(), server.url("/page_b.html"));
}

// A page that spins while it loads never completes; its wait ends when the engine gives up on
// it, and the next address loads.
TEST_F(HostilePageTest, PageThatSpinsWhileLoadingEndsItsWait) {
    serve("/spin_load.html", kSpinDuringLoad);
    browser->Navigate(server.url("/spin_load.html"));
    EXPECT_TRUE(run_until(
        [&] { return browser->Hung() || browser->ReadyState() == platform::READYSTATE_COMPLETE; }));
    EXPECT_TRUE(browser->Hung());
    load(server.url("/page_b.html"));
    EXPECT_EQ(document().text("title"), "Page B");
}

// The web processes below this test program (inside their sandbox).
std::set<pid_t> web_processes() {
    std::map<pid_t, pid_t> parent_of;
    std::set<pid_t> web;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) != 2 ||
            state == 'Z')
            continue;
        parent_of[pid] = parent;
        if (line.find("(WebKitWebProces") != std::string::npos)
            web.insert(pid);
    }
    std::set<pid_t> ours;
    for (pid_t pid : web)
        for (pid_t up = pid; up > 1 && parent_of.contains(up); up = parent_of[up])
            if (up == getpid()) {
                ours.insert(pid);
                break;
            }
    return ours;
}

// A page that spins never takes the engine's request to end: once seen not to answer, it is
// ended with its browser (the engine would end it some 10 s later, and only while the program
// still runs).
TEST_F(HostilePageTest, ClosedBrowserOfAPageThatSpinsLeavesNoProcess) {
    const std::set<pid_t> before = web_processes();
    serve("/spin_load.html", kSpinDuringLoad);
    browser->Navigate(server.url("/spin_load.html"));
    ASSERT_TRUE(run_until([&] { return browser->Hung(); }));
    std::set<pid_t> spinning;
    for (pid_t pid : web_processes())
        if (!before.contains(pid))
            spinning.insert(pid);
    ASSERT_FALSE(spinning.empty());
    browser->Close();
    EXPECT_TRUE(run_until(
        [&] {
            for (pid_t pid : web_processes())
                if (spinning.contains(pid))
                    return false;
            return true;
        },
        5s));
}

// The engine answers nothing while it parses and lays out a large document, as while a script
// spins: such a page is not taken as hung while it loads, and a call made as its load ends (as
// the window's handlers do) is answered, though laying the page out then takes longer than the
// bound.
TEST_F(HostilePageTest, LargeDocumentIsNotTakenAsHungWhileItLoads) {
    HangBound bound(100ms);
    std::string big = "<!DOCTYPE html><title>Big</title><body>\n";
    for (int i = 0; i < 50'000; ++i) {
        const std::string n = std::to_string(i);
        big.append("<p>Paragraph ").append(n).append(" of a long page, and <a href=\"/l/");
        big.append(n).append("\">link ").append(n).append("</a>.</p>\n");
    }
    serve("/big.html", big);
    std::string title;
    std::string failure;
    sigc::connection complete = browser->DocumentComplete.connect(
        [&](platform::WebBrowser&, const platform::Dispatch&, const std::string&) {
            try {
                title = document().text("title");
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
    bool taken_as_hung = false;
    browser->Navigate(server.url("/big.html"));
    EXPECT_TRUE(run_until(
        [&] {
            taken_as_hung = taken_as_hung || browser->Hung();
            return !title.empty() || !failure.empty();
        },
        120s));
    complete.disconnect();
    EXPECT_FALSE(taken_as_hung);
    EXPECT_EQ(title, "Big");
    EXPECT_EQ(failure, "");
}

// A page that opens dialogs without end: the dialog shows in its tab, calls fail instead of
// waiting behind it, and navigating, stopping or closing the tab dismiss it.
TEST_F(HostilePageTest, DialogLoopDoesNotHoldTheTab) {
    serve("/alerts.html", kAlertLoop);
    struct Case {
        const char* what;
        std::function<void(platform::WebBrowser&)> leave;
        std::string lands_on;
    } cases[] = {
        {"navigate", [&](platform::WebBrowser& b) { b.Navigate(server.url("/page_b.html")); },
         server.url("/page_b.html")},
        {"home", [&](platform::WebBrowser& b) { b.GoHome(); }, platform::kStartPageAddress},
        {"stop", [&](platform::WebBrowser& b) { b.Stop(); }, server.url("/alerts.html")},
    };
    for (const Case& c : cases) {
        load(server.url("/alerts.html"));
        ASSERT_TRUE(run_until([&] { return dialog_shown(); })) << c.what;
        browser->channel()->timeout = 1h;
        EXPECT_THROW(document().readyState(), platform::PageDidNotAnswer) << c.what;
        browser->channel()->timeout = 10s;
        c.leave(*browser);
        ASSERT_TRUE(run_until([&] { return settled() && answers() && !dialog_shown(); })) << c.what;
        EXPECT_EQ(browser->LocationURL(), c.lands_on) << c.what;
    }
    load(server.url("/alerts.html"));
    ASSERT_TRUE(run_until([&] { return dialog_shown(); }));
    browser->Close();
    EXPECT_FALSE(dialog_shown());
}

// The dialogs a page opens still work: the user's answer goes back to the page.
TEST_F(HostilePageTest, DialogAnswersReachThePage) {
    load(server.url("/page_a.html"));
    page_start(platform::web_view_of(*browser), "document.title = String(confirm('Sure?'))");
    ASSERT_TRUE(run_until([&] { return dialog_shown(); }));
    // The dialog's own buttons: the first is OK.
    Gtk::InfoBar* bar = nullptr;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::InfoBar*>(&w))
            bar = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children())
                walk(*child);
    };
    walk(browser->widget());
    ASSERT_NE(bar, nullptr);
    bar->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(run_until([&] {
        return page_eval(platform::web_view_of(*browser), "document.title") == "\"true\"";
    }));
    EXPECT_FALSE(dialog_shown());
}

// A typed address (no history entry: the page is asked to replace itself) lands on a page that
// cannot take it: one that loops on alert() between its dialogs, and one that spins, before the
// engine has noticed that it stopped answering.
TEST_F(HostilePageTest, TypedAddressLandsOnAPageThatTakesNoNavigation) {
    serve("/alerts.html", kAlertLoop);
    serve("/spin.html", kSpinAfterLoad);
    struct Case {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"alert() loop",
         [&] {
             load(server.url("/alerts.html"));
             ASSERT_TRUE(run_until([&] { return dialog_shown(); }));
         }},
        {"spinning page", [&] { load_spinning(); }},
    };
    const std::string typed = server.url("/page_b.html");
    for (const Case& c : cases) {
        c.open();
        bool told_hung = false;
        sigc::connection hung = browser->HungChange.connect(
            [&](platform::WebBrowser&, bool is_hung) { told_hung = told_hung || is_hung; });
        server.clear_requests();
        browser->Navigate(typed, platform::navNoHistory);
        EXPECT_TRUE(run_until([&] { return settled() && browser->LocationURL() == typed; }))
            << c.what << ": shows " << browser->LocationURL();
        EXPECT_EQ(server.request_count("/page_b.html"), 1) << c.what;
        // Not by waiting out the engine's bound for a page that stopped answering.
        EXPECT_FALSE(told_hung) << c.what;
        hung.disconnect();
    }
}

// Redirect loops are broken at once by Stop, a new address or Home.
TEST_F(HostilePageTest, RedirectLoopsStopWhenAskedTo) {
    serve("/refresh.html", "<!DOCTYPE html><meta http-equiv=refresh content=0><body>again");
    serve("/replace.html", "<!DOCTYPE html><body>again<script>location.replace(location.href)"
                           "</script>");
    struct Case {
        std::string loop;
        const char* what;
        std::function<void(platform::WebBrowser&)> act;
    } cases[] = {
        {"/refresh.html", "stop", [](platform::WebBrowser& b) { b.Stop(); }},
        {"/replace.html", "stop", [](platform::WebBrowser& b) { b.Stop(); }},
        {"/refresh.html", "navigate",
         [&](platform::WebBrowser& b) {
             b.Navigate(server.url("/page_b.html"), platform::navNoHistory);
         }},
        {"/replace.html", "navigate",
         [&](platform::WebBrowser& b) {
             b.Navigate(server.url("/page_b.html"), platform::navNoHistory);
         }},
        {"/replace.html", "home", [](platform::WebBrowser& b) { b.GoHome(); }},
    };
    for (const Case& c : cases) {
        std::string what = c.loop + " " + c.what;
        server.clear_requests();
        browser->Navigate(server.url(c.loop));
        ASSERT_TRUE(run_until([&] { return server.request_count(c.loop) >= 5; })) << what;
        c.act(*browser);
        EXPECT_TRUE(run_until([&] { return settled(); })) << what;
        // A request the engine sent just before it stopped may still be on its way: nothing
        // tells when it lands, so it gets this long.
        run_for(300ms);
        int count = server.request_count(c.loop);
        // Time for the loop's next rounds, which must not come.
        run_for(700ms);
        EXPECT_EQ(server.request_count(c.loop), count) << what << ": the loop goes on";
        EXPECT_TRUE(settled()) << what;
    }
}

// Stop wins over a loop whatever the moment of its round: also over the next round that the page
// has already scheduled or the engine already decided on.
TEST_F(HostilePageTest, StopWinsOverEveryLoop) {
    for (const Loop& loop : kLoops) {
        for (int moment : kMoments) {
            std::string what = std::string(loop.path) + " at " + std::to_string(moment) + " ms";
            server.clear_requests();
            act_during(loop, moment, [&] { browser->Stop(); });
            EXPECT_TRUE(run_until([&] { return settled(); })) << what;
            expect_loop_over(loop, what);
            EXPECT_TRUE(settled()) << what;
        }
    }
}

// A typed address (a navigation without a history entry) lands whatever the moment of the loop's
// round, and the page's next round, scheduled before, does not overtake it.
TEST_F(HostilePageTest, TypedAddressWinsOverEveryLoop) {
    const std::string typed = server.url("/page_b.html");
    for (const Loop& loop : kLoops) {
        for (int moment : kMoments) {
            std::string what = std::string(loop.path) + " at " + std::to_string(moment) + " ms";
            server.clear_requests();
            act_during(loop, moment, [&] { browser->Navigate(typed, platform::navNoHistory); });
            EXPECT_TRUE(run_until([&] { return settled() && browser->LocationURL() == typed; }))
                << what << ": shows " << browser->LocationURL();
            expect_loop_over(loop, what);
            EXPECT_EQ(browser->LocationURL(), typed) << what;
        }
    }
}

// After Stop the page does not leave by itself, but the user's own click on a link still goes.
TEST_F(HostilePageTest, StoppedPageStillFollowsTheUser) {
    load(server.url("/page_a.html"));
    browser->Stop();
    WebKitWebView* view = platform::web_view_of(*browser);
    auto at = [&](const char* side) {
        return static_cast<int>(std::stod(page_eval(
                   view, std::string("document.getElementById('next').getBoundingClientRect().") +
                             side))) +
               3;
    };
    xdo::click(GTK_WIDGET(view), at("left"), at("top"));
    EXPECT_TRUE(run_until(
        [&] { return settled() && browser->LocationURL() == server.url("/page_b.html"); }));
}

// A move to another part of the page shown loads nothing, and a wait for it ends at once.
TEST_F(HostilePageTest, MoveWithinThePageLeavesNothingToWaitFor) {
    load(server.url("/tall.html"));
    struct Case {
        std::string address;
        long flags;
    } cases[] = {
        {server.url("/tall.html#bottom"), platform::navNoHistory},
        {server.url("/tall.html#top"), 0},
        {server.url("/tall.html#top"), platform::navNoHistory},
        {server.url("/tall.html#bottom"), 0},
    };
    for (const Case& c : cases) {
        server.clear_requests();
        browser->Navigate(c.address, c.flags);
        EXPECT_TRUE(run_until(
            [&] {
                return browser->ReadyState() == platform::READYSTATE_COMPLETE &&
                       browser->LocationURL() == c.address;
            },
            5s))
            << c.address << " " << c.flags << ": " << browser->LocationURL();
        EXPECT_TRUE(server.requests().empty()) << c.address;
    }
}

// A call whose document is replaced while it runs is not the user's error: it fails quietly,
// with an error of its own kind, and calls on the next document work.
TEST_F(HostilePageTest, CallsDuringARedirectLoopFailOnlyAsReplaced) {
    serve("/refresh.html", "<!DOCTYPE html><meta http-equiv=refresh content=0><body>again");
    browser->Navigate(server.url("/refresh.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/refresh.html") >= 3; }));
    const int documents_before = server.request_count("/refresh.html");
    int replaced = 0;
    for (int i = 0; i < 200; ++i) {
        try {
            if (auto doc = browser->Document())
                if (auto html = doc->query_html_document())
                    if (auto body = html->body())
                        body->style().set("borderStyle", "none");
        } catch (const platform::DocumentReplaced&) {
            ++replaced;
        } catch (const platform::Error& e) {
            ADD_FAILURE() << e.what();
            break;
        }
        // Spreads the calls over the loop's documents; nothing to wait for.
        run_for(5ms);
    }
    // Whether a call met a replacement depends on timing; that the calls spanned several of the
    // loop's documents does not.
    RecordProperty("calls_that_met_a_replaced_document", replaced);
    EXPECT_GT(server.request_count("/refresh.html"), documents_before + 1)
        << "the loop did not run during the calls";

    // The document the loop stops on takes calls as any other.
    browser->Stop();
    ASSERT_TRUE(run_until([&] { return settled() && answers(); }));
    auto body = browser->Document()->as_html_document().body();
    ASSERT_TRUE(body.has_value());
    body->style().set("borderStyle", "dotted");
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.body.style.borderStyle"),
              "\"dotted\"");
}

TEST_F(HostilePageTest, AddressesTheEngineCannotLoadEndAtOnce) {
    load(server.url("/page_a.html"));
    // A javascript: address runs in the page, as browsers do, and leaves nothing to wait for.
    browser->Navigate("javascript:document.title='ran%20here'");
    EXPECT_EQ(browser->ReadyState(), platform::READYSTATE_COMPLETE);
    ASSERT_TRUE(run_until([&] {
        return page_eval(platform::web_view_of(*browser), "document.title") == "\"ran here\"";
    }));
    EXPECT_EQ(browser->LocationURL(), server.url("/page_a.html"));

    // A port the engine refuses to connect to (it drops such an address without a word when it
    // is of the shown page's site), or a scheme the engine has no loader for, gives our error
    // page, which answers calls.
    for (const char* address : {"http://127.0.0.1:1/restricted", "ftp://127.0.0.1:9/file.txt",
                                "ws://127.0.0.1:9/", "view-source:http://127.0.0.1:9/"}) {
        browser->Navigate(address);
        ASSERT_TRUE(run_until([&] { return settled() && answers(); })) << address;
        EXPECT_EQ(browser->LocationURL(), address);
        EXPECT_NE(page_eval(platform::web_view_of(*browser), "document.body.textContent")
                      .find("could not be loaded"),
                  std::string::npos)
            << address;
    }
}

TEST_F(HostilePageTest, MissingFileShowsTheErrorPageEveryTime) {
    const std::string missing = "file:///tmp/zelvane-nonexistent-page.html";
    for (int i = 0; i < 4; ++i) {
        browser->Navigate(missing, i % 2 ? platform::navNoHistory : 0);
        ASSERT_TRUE(run_until([&] { return settled() && answers(); })) << i;
        EXPECT_EQ(browser->LocationURL(), missing) << i;
        EXPECT_EQ(document().URL(), missing) << i;
    }
}

pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may hold spaces; the fields after it are fixed.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// The process that renders this test's pages: a descendant of this process (other programs on
// the machine run web processes too).
pid_t web_process_pid() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("WebKitWebProces", 0) != 0)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        for (pid_t up = parent_of(pid); up > 1; up = parent_of(up))
            if (up == getpid())
                return pid;
    }
    return 0;
}

TEST_F(HostilePageTest, CrashPageNamesTheAddressBeingLoaded) {
    load(server.url("/page_a.html"));
    server.route("/slow.html", [](const Request&) {
        return Response{.body = "<title>slow</title>", .delay = 5s};
    });
    browser->Navigate(server.url("/slow.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/slow.html") == 1; }));
    pid_t pid = web_process_pid();
    ASSERT_NE(pid, 0);
    kill(pid, SIGKILL);
    ASSERT_TRUE(run_until([&] {
        return settled() && page_eval(platform::web_view_of(*browser), "document.title") ==
                                "\"This page stopped working\"";
    }));
    EXPECT_EQ(browser->LocationURL(), server.url("/slow.html"));
    EXPECT_NE(page_eval(platform::web_view_of(*browser), "document.body.textContent")
                  .find(server.url("/slow.html")),
              std::string::npos);
    EXPECT_TRUE(answers());
}

// A response that the engine hands to a download leaves the page that was shown as it was.
TEST_F(HostilePageTest, DownloadKeepsTheShownDocument) {
    server.route("/file.bin", [](const Request&) {
        return Response{.content_type = "application/octet-stream", .body = std::string(64, 'x')};
    });
    load(server.url("/page_a.html"));
    browser->Navigate(server.url("/file.bin"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/file.bin") == 1; }));
    ASSERT_TRUE(run_until([&] { return settled(); }));
    EXPECT_EQ(browser->LocationURL(), server.url("/page_a.html"));
    auto doc = browser->Document();
    ASSERT_TRUE(doc.has_value());
    ASSERT_TRUE(doc->query_html_document().has_value());
    EXPECT_EQ(document().text("title"), "Page A");
}

} // namespace
} // namespace testing_support
