// What reading every frame's document costs: a page of 20 frames, half of them from a second
// origin, three of them holding a frame of the other origin, each document with 20 links. Prints
// the medians of the whole tree read in one round trip (through the web processes' module), of
// the top document alone, and of each frame read by itself. No targets: the figures chose the
// mechanism. Serves its pages with the tests' HTTP server.

#include "gtk_bench.h"

#include "support/main_loop.h"
#include "support/test_server.h"

#include "engine/frame_document.h"
#include "engine/html_document.h"
#include "engine/web_browser.h"

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using testing_support::Request;
using testing_support::Response;
using testing_support::TestServer;

// Samples taken for each measure. The frame by frame measure takes a quarter of them, 200 / 4 =
// 50, as one of its samples already makes 20 calls.
constexpr int kRuns = 200;

// Prints one row whose widths match the header that run() prints: the median, then the 90th
// percentile.
void report(const char* what, const std::vector<double>& times) {
    std::printf("%-58s %9.3f ms %9.3f ms\n", what, bench::percentile(times, 0.5),
                bench::percentile(times, 0.9));
    // Shows each row as soon as it is ready, even when the output goes to a pipe and the next
    // measure takes long.
    std::fflush(stdout);
}

std::string links() {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "<a href=\"/l" + std::to_string(i) + "\">l</a>";
    return text;
}

// Counts the document itself before its frames, so a document without frames gives 1 and the whole
// test page gives 21.
void count_frames(const platform::FrameDocument& d, int& count) {
    ++count;
    for (const auto& f : d.frames())
        count_frames(f, count);
}

int run() {
    TestServer a{std::filesystem::path()};
    TestServer b{std::filesystem::path()};
    // Both servers hold the same leaf document, so a frame's origin is the only thing that differs
    // between the two groups of leaves.
    for (TestServer* s : {&a, &b})
        s->route("/leaf.html",
                 [](const Request&) { return Response{.body = "<!DOCTYPE html>" + links()}; });
    a.route("/holder.html", [&](const Request&) {
        return Response{.body = "<!DOCTYPE html>" + links() + "<iframe src=\"" +
                                b.url("/leaf.html") + "\"></iframe>"};
    });
    // The frames directly in the top document are 7 + 7 + 3 = 17. Each of the 3 holders brings in
    // one leaf from b, which makes 20 frames, 10 of them from b. The query gives every frame its
    // own address while one route answers them all.
    a.route("/top.html", [&](const Request&) {
        std::string body = "<!DOCTYPE html>" + links();
        for (int i = 0; i < 7; ++i)
            body += "<iframe src=\"" + a.url("/leaf.html?" + std::to_string(i)) + "\"></iframe>";
        for (int i = 0; i < 7; ++i)
            body += "<iframe src=\"" + b.url("/leaf.html?" + std::to_string(i)) + "\"></iframe>";
        for (int i = 0; i < 3; ++i)
            body += "<iframe src=\"" + a.url("/holder.html?" + std::to_string(i)) + "\"></iframe>";
        return Response{.body = body};
    });
    auto browser = platform::WebBrowser::create();
    Gtk::Window window;
    window.set_default_size(1000, 800);
    window.add(browser->widget());
    window.show_all();
    int loaded = 0;
    // Connected before Navigate(), so that no frame's completion is missed. The top document's own
    // completion fails the cast and is not counted.
    browser->DocumentComplete.connect(
        [&](platform::WebBrowser&, const platform::Dispatch& d, const std::string&) {
            if (dynamic_cast<const platform::FrameDispatch*>(&d))
                ++loaded;
        });
    browser->Navigate(a.url("/top.html"));
    // Waits for all 20 frames, nested ones included, since a tree read sooner could lack some.
    // Running out of time throws, which ends the benchmark with status 2.
    if (!testing_support::run_until([&] { return loaded >= 20 && !browser->Busy(); }))
        throw std::runtime_error("the page's frames did not load");
    platform::HTMLDocument top = browser->Document()->as_html_document();
    platform::FrameDocument tree = top.frame_tree("links");
    int documents = 0;
    // The line printed next should read 21 documents and 17 frames, because frames() gives only a
    // document's direct children.
    count_frames(tree, documents);
    std::printf("%d documents, %zu frames below the top\n", documents, tree.frames().size());
    std::printf("%-58s %12s %12s\n", "measure", "median", "p90");

    report("top document's links alone (one round trip)",
           bench::times_ms(kRuns, [&] { top.collect("links"); }));
    report("tree of 21 documents, names and addresses only",
           bench::times_ms(kRuns, [&] { top.frame_tree(); }));
    report("tree of 21 documents with the links of each",
           bench::times_ms(kRuns, [&] { top.frame_tree("links"); }));
    std::vector<platform::FrameDocument> frames;
    // A std::function, because a lambda cannot call itself by name. It leaves out the document it
    // is given, so `frames` ends with the 20 frames and not the top document.
    std::function<void(const platform::FrameDocument&)> gather = [&](const auto& d) {
        for (const auto& f : d.frames()) {
            frames.push_back(f);
            // Recurses into the tree's own element and not into the copy in `frames`, which a
            // later push_back may move.
            gather(f);
        }
    };
    gather(tree);
    report("20 frames' links, one round trip per frame", bench::times_ms(kRuns / 4, [&] {
               for (const auto& f : frames)
                   f.call("links");
           }));
    browser->Close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_gtk_bench(argc, argv, "bench_frame_walk", [] { return run(); });
}
