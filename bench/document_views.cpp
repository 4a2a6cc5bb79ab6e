// The seven Document Info views on the heavy page (10,000 links, 2,000 pictures, 200 forms, 20
// frames of two origins): the time from selecting a view's page to its control drawn, against one
// script run in the page that gathers the same data and hands it to the program (the engine's
// limit), measured side by side in one run. Also the Images view's cache lookups one by one.
// Runs under its own Xvfb when there is no display, with a private HOME; serves the page with the
// tests' server.

#include "gtk_bench.h"
#include "heavy_page.h"
#include "page_bench.h"

#include "app/main_window.h"
#include "engine/web_view.h"
#include "support/main_loop.h"
#include "support/test_server.h"
#include "support/window_access.h"
#include "wbfuncs/url_cache.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms_since;
using namespace std::chrono_literals;
using testing_support::TestServer;

constexpr int kRuns = 7;
constexpr double kRatioTarget = 2.0;
constexpr double kViewTargetMs = 1000;
constexpr double kLookupTargetUs = 50;
constexpr double kFilterTargetMs = 50; // a keystroke in the filter of the heavy page's links
// The page that every timed switch starts from (Source for its own): it reads one list of twenty
// addresses.
constexpr int kRestingPage = 3;

struct View {
    int page;
    const char* name;
    const char* widget; // the control that shows it
    // Gathers what the view shows, as far as a script of the page can reach: frames of the other
    // origin are closed to it, so its Links and Frames read fewer documents than the view does.
    const char* script;
};

const View kViews[] = {
    {0, "Source", "SourceEdit",
     "var d = document.doctype; return (d ? new XMLSerializer().serializeToString(d) : '') + "
     "document.documentElement.outerHTML;"},
    {1, "Plain Text", "PlainTextEdit", "return document.body.innerText;"},
    {2, "Links", "LbLinks",
     // The top document and the frames a page script may enter.
     "var docs = [document]; for (var i = 0; i < frames.length; i++) { try { "
     "docs.push(frames[i].document); } catch (e) {} }"
     "var out = []; docs.forEach(function (d) { if (!d) return; "
     "for (var k = 0; k < d.links.length; k++) out.push(d.links[k].href); });"
     "return JSON.stringify(out);"},
    {3, "Frames", "LbFrames",
     "var out = []; var f = document.getElementsByTagName('iframe'); for (var i = 0; i < "
     "f.length; i++) out.push(f[i].src, f[i].name); return JSON.stringify(out);"},
    {4, "Images", "lbImages",
     "var out = []; for (var i = 0; i < document.images.length; i++) "
     "out.push(document.images[i].src); return JSON.stringify(out);"},
    {5, "Fields", "LbFields",
     "var out = []; for (var f = 0; f < document.forms.length; f++) { var e = "
     "document.forms[f].elements; for (var i = 0; i < e.length; i++) out.push([e[i].name, e[i].id, "
     "e[i].tagName, String(e[i]), e[i].innerText, e[i].innerHTML]); } return JSON.stringify(out);"},
    {6, "Object View", "TreeView1",
     "var out = []; for (var f = 0; f < document.forms.length; f++) { var form = "
     "document.forms[f]; var e = form.elements; var items = []; for (var i = 0; i < e.length; i++) "
     "items.push([e[i].name, e[i].value, e[i].type, e[i].maxLength, e[i].checked]); "
     "out.push([form.name, items]); } return JSON.stringify(out);"},
};

// Runs the script in the page's own world and returns the size of its answer, in characters.
std::size_t run_page_script(WebKitWebView* view, const std::string& body) {
    struct Answer {
        bool done = false;
        std::string text;
        std::string error;
    } answer;
    const std::string source = "(function () { " + body + " })()";
    webkit_web_view_evaluate_javascript(
        view, source.c_str(), static_cast<gssize>(source.size()), nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            auto& a = *static_cast<Answer*>(data);
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (value) {
                g_autofree char* text = jsc_value_to_string(value);
                a.text = text ? text : "";
            } else {
                a.error = error ? error->message : "no answer";
            }
            a.done = true;
        },
        &answer);
    if (!testing_support::run_until([&] { return answer.done; }, 60s))
        throw std::runtime_error("the page script did not answer");
    if (!answer.error.empty())
        throw std::runtime_error("the page script failed: " + answer.error);
    return answer.text.size();
}

// The least GTK takes to show the lines in a list like the views' (one text column of fixed row
// height): a new store filled a line a call, set on the list, until it is drawn. The list sits
// in a window of its own, shown before the clock starts.
double list_floor_ms(const std::vector<std::string>& lines) {
    Gtk::Window window;
    window.set_default_size(800, 600);
    Gtk::ScrolledWindow scroll;
    Gtk::TreeView list;
    list.set_headers_visible(false);
    list.set_fixed_height_mode(true);
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
    column->pack_start(*cell);
    column->add_attribute(*cell, "text", 0);
    list.append_column(*column);
    scroll.add(list);
    window.add(scroll);
    window.show_all();
    testing_support::run_for(200ms);
    Gtk::TreeModelColumnRecord columns;
    Gtk::TreeModelColumn<Glib::ustring> text;
    columns.add(text);
    return bench::time_to_drawn(
        list,
        [&] {
            auto store = Gtk::ListStore::create(columns);
            for (const std::string& line : lines)
                gtk_list_store_insert_with_values(store->gobj(), nullptr, -1, 0, line.c_str(), -1);
            list.set_model(store);
        },
        10s);
}

// The lines a list view shows.
std::vector<std::string> shown_lines(Gtk::TreeView& list) {
    std::vector<std::string> lines;
    list.get_model()->foreach_iter([&](const Gtk::TreeIter& row) {
        Glib::ustring line;
        row->get_value(0, line);
        lines.push_back(line);
        return false;
    });
    return lines;
}

int run() {
    TestServer site{std::filesystem::path()};
    TestServer other{std::filesystem::path()};
    const bench::HeavyPage heavy = bench::serve_heavy_page(site, other);

    auto window = TfrmMyBrowser::Create();
    window->set_default_size(1200, 900);
    window->show();
    window->FormShow();
    auto browser = MainWindowTestAccess::main_browser(*window);
    int frames_loaded = 0;
    sigc::connection frames = browser->DocumentComplete.connect(
        [&](platform::WebBrowser& sender, const platform::Dispatch& from, const std::string&) {
            if (&from != &sender.ControlInterface())
                ++frames_loaded;
        });
    browser->Navigate(heavy.url);
    if (!testing_support::run_until(
            [&] {
                return browser->LocationURL() == heavy.url &&
                       frames_loaded >= bench::kHeavyFrames &&
                       browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy();
            },
            120s))
        throw std::runtime_error("the heavy page did not load");
    frames.disconnect();
    // Let the cache write the page's copies and the page settle.
    testing_support::run_for(2s);

    // The cache lookups of the Images view, by themselves.
    std::vector<double> lookups;
    int found = 0;
    std::string file;
    for (const std::string& url : heavy.images) {
        const auto start = Clock::now();
        found += wbfuncs::FindInUrlCache(url, file) ? 1 : 0;
        lookups.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }

    auto& tabs = *MainWindowTestAccess::find<Gtk::Notebook>(*window, "PageControl");
    tabs.set_current_page(tabs.get_n_pages() - 1);
    testing_support::run_for(300ms);
    auto& infos = *MainWindowTestAccess::find<Gtk::Notebook>(*window, "PageControlInfos");
    WebKitWebView* view = platform::web_view_of(*browser);

    // The program's own work for a view: from the notebook's switch to the end of the
    // window's handler, which reads the view and fills its control; the rest until the control
    // is drawn is GTK's.
    Clock::time_point switched;
    double work_ms = 0;
    sigc::connection before = infos.signal_switch_page().connect(
        [&](Gtk::Widget*, guint) { switched = Clock::now(); }, false);
    sigc::connection after = infos.signal_switch_page().connect(
        [&](Gtk::Widget*, guint) { work_ms = ms_since(switched); }, true);
    std::printf("%-12s %12s %12s %10s %14s %8s %8s  %s\n", "view", "median ms", "max ms", "work ms",
                "script ms", "ratio", "work /", "targets (<= 2x script, < 1000 ms)");
    bool missed = false;
    struct Floor {
        const char* name;
        std::size_t lines;
        double floor, work, script;
    };
    std::vector<Floor> floors;
    for (const View& v : kViews) {
        auto& control = *MainWindowTestAccess::find<Gtk::Widget>(*window, v.widget);
        std::vector<double> shown;
        std::vector<double> work;
        std::vector<double> script;
        std::size_t answer = 0;
        for (int i = 0; i < kRuns; ++i) {
            infos.set_current_page(v.page != kRestingPage ? kRestingPage : 0);
            testing_support::run_for(50ms);
            shown.push_back(bench::time_view(infos, control, v.page, 60s));
            work.push_back(work_ms);
            testing_support::run_for(50ms);
            const auto start = Clock::now();
            answer = run_page_script(view, v.script);
            script.push_back(ms_since(start));
        }
        const double median = bench::percentile(shown, 0.5);
        const double limit = bench::percentile(script, 0.5);
        const double ratio = median / limit;
        const bool met = ratio <= kRatioTarget && median < kViewTargetMs;
        missed = missed || !met;
        const double our_work = bench::percentile(work, 0.5);
        std::printf("%-12s %12.1f %12.1f %10.1f %14.1f %8.2f %8.2f  %s (script answer %zu chars)\n",
                    v.name, median, bench::percentile(shown, 1.0), our_work, limit, ratio,
                    our_work / limit, met ? "ok" : "MISSED", answer);
        std::fflush(stdout);
        if (auto* list = dynamic_cast<Gtk::TreeView*>(&control); list && v.page != 6) {
            const std::vector<std::string> lines = shown_lines(*list);
            std::vector<double> floor(3);
            for (double& ms : floor)
                ms = list_floor_ms(lines);
            floors.push_back(
                {v.name, lines.size(), bench::percentile(floor, 0.5), our_work, limit});
        }
    }
    std::printf("\n%-12s %8s %16s %10s %26s\n", "list", "lines", "GTK list floor ms", "work ms",
                "work / (script + floor)");
    for (const Floor& f : floors)
        std::printf("%-12s %8zu %16.1f %10.1f %26.2f\n", f.name, f.lines, f.floor, f.work,
                    f.work / (f.script + f.floor));
    before.disconnect();
    after.disconnect();
    // Typing into the Links view's filter, a key at a time, then clearing it: each keystroke
    // from the text changed to the list drawn.
    infos.set_current_page(2);
    testing_support::run_for(300ms);
    auto& links = *MainWindowTestAccess::find<Gtk::Widget>(*window, "LbLinks");
    auto& filter = *MainWindowTestAccess::find<Gtk::Entry>(*window, "LbLinksFilter");
    std::vector<double> keystrokes;
    for (int i = 0; i < kRuns; ++i) {
        for (const char* text : {"l", "li", "lin", "link", "link/", "link/7", "link/77", ""})
            keystrokes.push_back(bench::time_to_drawn(
                links, [&] { filter.set_text(text); }, 10s));
    }
    const double filter_p50 = bench::percentile(keystrokes, 0.5);
    const double filter_max = bench::percentile(keystrokes, 1.0);
    const bool filter_met = filter_max < kFilterTargetMs;
    missed = missed || !filter_met;
    std::printf("\nLinks' filter, %zu keystrokes over %d links: %.1f ms median, %.1f ms max "
                "(target < %.0f ms) %s\n",
                keystrokes.size(), bench::kHeavyLinks, filter_p50, filter_max, kFilterTargetMs,
                filter_met ? "ok" : "MISSED");

    const double lookup_p50 = bench::percentile(lookups, 0.5);
    const double lookup_p90 = bench::percentile(lookups, 0.9);
    const bool lookups_met = lookup_p90 < kLookupTargetUs && found == bench::kHeavyImages;
    missed = missed || !lookups_met;
    std::printf("\nImages' cache lookups: %d of %d found, %.1f us median, %.1f us p90 (target < "
                "%.0f us) %s\n",
                found, bench::kHeavyImages, lookup_p50, lookup_p90, kLookupTargetUs,
                lookups_met ? "ok" : "MISSED");
    window.reset();
    testing_support::run_for(200ms);
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_gtk_bench(
        argc, argv, "bench_document_views", [] { return run(); }, "Zelvane Demo");
}
