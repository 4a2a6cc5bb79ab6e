#pragma once

#include "support/test_server.h"

#include <string>
#include <vector>

// The heavy page that benchmarks share: what a large real page asks of the program at once.
namespace bench {

inline constexpr int kHeavyLinks = 10'000;
inline constexpr int kHeavyImages = 2'000;
inline constexpr int kHeavyForms = 200;
inline constexpr int kHeavyControlsPerForm = 10;
inline constexpr int kHeavyFrames = 20;

struct HeavyPage {
    std::string url;                 // the page itself
    std::vector<std::string> images; // its distinct picture addresses, in the page's order
    std::vector<std::string> frames; // its frames' addresses, every second one on `other`
};

// The page's markup: kHeavyLinks links, kHeavyImages distinct tiny PNG pictures, kHeavyForms
// forms of kHeavyControlsPerForm controls of mixed types (text, password, check box, radio
// buttons, a list, a text area, hidden, number, submit, button) and kHeavyFrames frames, every
// second one from `other_origin` ("http://127.0.0.1:PORT").
std::string heavy_page_html(const std::string& other_origin);
// The picture at that index: a valid 1x1 PNG whose bytes differ from every other index.
std::string heavy_picture(int index);

// Serves the page as "/heavy.html" from `site`, with its pictures, and its frames from both
// servers (two origins).
//
// The second origin serves only frames, which have all come while most pictures still wait for a
// connection to `site`; it closes each connection after its answer unless `keep_alive`. Kept
// alive, those connections lie idle, and libsoup 3.2 probes every idle connection of the session
// (a read of one byte) whenever it looks for a connection for a request that waits: for each of
// the hundreds that wait, each time one ends. That spin of the network process (6 million reads
// a load) took four fifths of the load's CPU and made its time vary twofold between runs, whatever
// the browser did.
HeavyPage serve_heavy_page(testing_support::TestServer& site, testing_support::TestServer& other,
                           bool keep_alive = false);

} // namespace bench
