// The Document Info views and search and highlight on pages that a page inspector meets and that
// are heavy in one way each: an 8.8 MB page of 100,000 paragraphs, a page of 500 frames, a DOM of
// 10^6 nodes, and a search that marks 50,000 occurrences. Per view: the time from selecting it
// to its control drawn, beyond the page's load, whether the program said it failed, and the
// longest the window went without handling its events meanwhile. Runs under its own Xvfb when
// there is no display, with a private HOME; serves the pages with the tests' server.

#include "copy_floor.h"
#include "gtk_bench.h"
#include "page_bench.h"

#include "app/main_window.h"
#include "app/message_box.h"
#include "base/user_message.h"
#include "support/main_loop.h"
#include "support/test_server.h"
#include "support/window_access.h"
#include "wbfuncs/document_info.h"

#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms_since;
using namespace std::chrono_literals;
using testing_support::Request;
using testing_support::Response;
using testing_support::TestServer;

constexpr double kViewTargetMs = 2000; // every view of the 8.8 MB and the 500-frame page
// Applies only to the Links view of the page of 10^6 nodes; the other views of that page have no
// time limit.
constexpr double kNodesLinksTargetMs = 3000;
constexpr double kFrozenTargetMs = 500;
constexpr double kSearchTargetMs = 1000;
constexpr int kParagraphs = 100'000;
constexpr int kFrames = 500;
// The ten are the div, its four child elements, the text in each of those four, and the line break
// after the div: 100,000 rows make 10^6 nodes.
constexpr int kNodeRows = 100'000; // ten nodes each
// Each paragraph holds the word twice, so the search has to mark 50,000 occurrences.
constexpr int kNeedleParagraphs = 25'000;

// Leaves the body open; each page function adds its content and then closes it.
std::string head(const char* title) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body>\n";
}

std::string big_page() {
    std::string html = head("Big");
    for (int i = 0; i < kParagraphs; ++i) {
        const std::string n = std::to_string(i);
        html.append("<p>Paragraph ")
            .append(n)
            .append(" of a long page with words, and <a href=\"/l/");
        html.append(n).append(".html\">link ").append(n).append("</a>.</p>\n");
    }
    return html + "</body></html>\n";
}

std::string frames_page() {
    std::string html = head("Frames");
    for (int i = 0; i < kFrames; ++i)
        html += "<iframe name=\"f" + std::to_string(i) + "\" width=\"40\" height=\"20\" " +
                "src=\"/frame.html?" + std::to_string(i) + "\"></iframe>\n";
    return html + "</body></html>\n";
}

std::string nodes_page() {
    std::string html = head("Nodes");
    for (int i = 0; i < kNodeRows; ++i)
        html += "<div><a href=\"/n/" + std::to_string(i) + "\">" + std::to_string(i) +
                "</a><b>b</b><i>i</i><span>s</span></div>\n";
    return html + "</body></html>\n";
}

// The second "needle" of each paragraph is split between a bold element and the text after it. A
// search that looked at one text node at a time would find 25,000 occurrences instead of 50,000
// and miss the expected status.
std::string needles_page() {
    std::string html = head("Needles");
    for (int i = 0; i < kNeedleParagraphs; ++i)
        html += "<p>needle one and <b>nee</b>dle two " + std::to_string(i) + "</p>\n";
    return html + "</body></html>\n";
}

// Counts what the program says to the user.
class Messages : public platform::UserMessages {
public:
    // Puts itself in place of the current receiver and keeps that one, so that the destructor can
    // put it back. `texts` is declared before `previous_` and therefore already exists when
    // messages can start to arrive.
    Messages() : previous_(platform::SetUserMessages(this)) {}
    ~Messages() override { platform::SetUserMessages(previous_); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    void show(platform::MessageKind, const std::string& text) override { texts.push_back(text); }
    // Answers no at once, so that no question holds up a run. A question is not added to `texts`
    // and does not count as something said.
    bool ask(const std::string&) override { return false; }
    std::vector<std::string> texts;

private:
    platform::UserMessages* previous_;
};

// The longest the window goes without its events handled while it lives: a 5 ms timer's largest
// gap.
class FreezeWatch {
public:
    // The timer holds `this`, which is why the object cannot be copied and the destructor
    // disconnects it. Returning true keeps the timer going.
    FreezeWatch() {
        beat_ = Glib::signal_timeout().connect(
            [this] {
                beat();
                return true;
            },
            5);
    }
    ~FreezeWatch() { beat_.disconnect(); }
    FreezeWatch(const FreezeWatch&) = delete;
    FreezeWatch& operator=(const FreezeWatch&) = delete;
    // Closes the gap still open before answering. Work that blocks the main loop until this call
    // lets no timer run, and without this last beat its whole duration would go unseen.
    double longest() {
        beat();
        return longest_;
    }

private:
    // Beats at 0, 5 and 405 ms give a longest gap of 400 ms. A window that is never held up still
    // shows about 5 ms, the timer's own interval.
    void beat() {
        longest_ = std::max(longest_, ms_since(last_));
        last_ = Clock::now();
    }
    sigc::connection beat_;
    Clock::time_point last_ = Clock::now();
    double longest_ = 0;
};

// `page` is the view's index in the notebook of views, `name` is what the table prints, and
// `widget` is the name by which the control to be drawn is found.
struct View {
    int page;
    const char* name;
    const char* widget;
};

// The indexes must follow the notebook's page order. run() also relies on two of them: 2 picks the
// separate target for Links, and 3 decides which view to start from.
const View kViews[] = {
    {0, "Source", "SourceEdit"},     {1, "Plain Text", "PlainTextEdit"}, {2, "Links", "LbLinks"},
    {3, "Frames", "LbFrames"},       {4, "Images", "lbImages"},          {5, "Fields", "LbFields"},
    {6, "Object View", "TreeView1"},
};

int run(const std::vector<std::string>& only) {
    TestServer site{std::filesystem::path()};
    const std::string big = big_page();
    const std::string frames = frames_page();
    const std::string nodes = nodes_page();
    const std::string needles = needles_page();
    site.route("/big.html", [&](const Request&) { return Response{.body = big}; });
    site.route("/frames.html", [&](const Request&) { return Response{.body = frames}; });
    site.route("/frame.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><a href=\"/x/1\">one</a> "
                                "<a href=\"/x/2\">two</a>"};
    });
    site.route("/nodes.html", [&](const Request&) { return Response{.body = nodes}; });
    site.route("/needles.html", [&](const Request&) { return Response{.body = needles}; });

    // As the program does: an error of a view goes to a message, which the table counts.
    InstallErrorHandler();
    auto window = TfrmMyBrowser::Create();
    window->set_default_size(1200, 900);
    window->show();
    window->FormShow();
    auto browser = MainWindowTestAccess::main_browser(*window);
    auto& tabs = *MainWindowTestAccess::find<Gtk::Notebook>(*window, "PageControl");
    bool missed = false;

    struct Page {
        const char* name;
        const char* path;
        const char* what;
    };
    const Page pages[] = {{"big", "/big.html", "8.8 MB page"},
                          {"frames", "/frames.html", "500 frames"},
                          {"nodes", "/nodes.html", "10^6 nodes"}};
    std::printf("%-12s %-12s %10s %10s %8s  %s\n", "page", "view", "ms", "frozen ms", "said",
                "targets: < 2000 ms (Links of 10^6 nodes < 3000 ms), frozen < 500 ms, nothing "
                "said");
    for (const Page& p : pages) {
        if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end())
            continue;
        tabs.set_current_page(0);
        testing_support::run_for(200ms);
        const double loaded = bench::load_page(*browser, site.url(p.path), 300s);
        std::printf("%-12s %-12s %10.1f\n", p.what, "(load)", loaded);
        testing_support::run_for(500ms);
        tabs.set_current_page(tabs.get_n_pages() - 1);
        testing_support::run_for(300ms);
        // Built when the tab is first shown.
        auto& infos = *MainWindowTestAccess::find<Gtk::Notebook>(*window, "PageControlInfos");
        for (const View& v : kViews) {
            auto& control = *MainWindowTestAccess::find<Gtk::Widget>(*window, v.widget);
            // From another view, one that lists little (Frames; Source for Frames itself).
            infos.set_current_page(v.page == 3 ? 0 : 3);
            testing_support::run_until([] { return false; }, 100ms);
            Messages messages;
            FreezeWatch freeze;
            const double ms = bench::time_view(infos, control, v.page, 120s);
            const double frozen = freeze.longest();
            const bool nodes_links = std::strcmp(p.path, "/nodes.html") == 0 && v.page == 2;
            const double target = nodes_links                               ? kNodesLinksTargetMs
                                  : std::strcmp(p.path, "/nodes.html") == 0 ? 1e9
                                                                            : kViewTargetMs;
            const bool met = ms < target && frozen < kFrozenTargetMs && messages.texts.empty();
            missed = missed || !met;
            std::printf("%-12s %-12s %10.1f %10.1f %8s  %s%s\n", p.what, v.name, ms, frozen,
                        messages.texts.empty() ? "-" : "yes", met ? "ok" : "MISSED",
                        messages.texts.empty() ? "" : (" (" + messages.texts[0] + ")").c_str());
            if (v.page == 1) {
                // The same source as the view writes, into a copy of the engine's alone.
                const bench::CopyFloor floor =
                    bench::copy_floor(wbfuncs::GetDocumentSource(browser->Document()) + "\r\n");
                std::printf("%-12s %-12s %10.1f %21s  the engine alone makes the copy and reads "
                            "its %zu characters; the view takes %.2f times that\n",
                            p.what, "(copy floor)", floor.ms, "", floor.characters, ms / floor.ms);
            }
            std::fflush(stdout);
        }
    }

    if (only.empty() || std::find(only.begin(), only.end(), "search") != only.end()) {
        tabs.set_current_page(0);
        testing_support::run_for(200ms);
        const double loaded = bench::load_page(*browser, site.url("/needles.html"), 300s);
        testing_support::run_for(500ms);
        auto& search = *MainWindowTestAccess::find<Gtk::Entry>(*window, "edSearchAndHighlight");
        auto& status = *MainWindowTestAccess::find<Gtk::Label>(*window, "StatusPanel1");
        search.set_text("needle");
        Messages messages;
        FreezeWatch freeze;
        const auto start = Clock::now();
        window->btnSearchAndHighlightClick();
        const double ms = ms_since(start);
        const double frozen = freeze.longest();
        const std::string expected = std::to_string(2 * kNeedleParagraphs) + " occurrences marked";
        const bool met = ms < kSearchTargetMs && frozen < kFrozenTargetMs &&
                         messages.texts.empty() && status.get_text() == expected;
        missed = missed || !met;
        std::printf("\nsearch marking %d occurrences (page loaded in %.0f ms): %.1f ms, window "
                    "frozen at most %.1f ms, status \"%s\" (targets < %.0f ms, < %.0f ms) %s\n",
                    2 * kNeedleParagraphs, loaded, ms, frozen, status.get_text().c_str(),
                    kSearchTargetMs, kFrozenTargetMs, met ? "ok" : "MISSED");
    }
    window.reset();
    testing_support::run_for(200ms);
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Pages to run ("big", "frames", "nodes", "search"); all when none is named.
    std::vector<std::string> only(argv + 1, argv + argc);
    return bench::run_gtk_bench(
        argc, argv, "bench_hostile_pages", [&only] { return run(only); }, "Zelvane Demo");
}
