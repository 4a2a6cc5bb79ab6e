#pragma once

// What the benchmarks that load pages in a browser and time its views share.

#include "engine/web_browser.h"
#include "support/main_loop.h"

#include <gtkmm/notebook.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Navigates to url and waits until the browser shows it complete; gives the milliseconds.
inline double load_page(platform::WebBrowser& browser, const std::string& url,
                        std::chrono::milliseconds bound) {
    const auto start = Clock::now();
    browser.Navigate(url);
    if (!testing_support::run_until(
            [&] {
                return browser.LocationURL() == url &&
                       browser.ReadyState() == platform::READYSTATE_COMPLETE && !browser.Busy();
            },
            bound))
        throw std::runtime_error(url + " did not load");
    return ms_since(start);
}

// Does what `act` does and waits until the control has been drawn after it; gives the
// milliseconds.
inline double time_to_drawn(Gtk::Widget& control, const std::function<void()>& act,
                            std::chrono::milliseconds bound) {
    bool drawn = false;
    sigc::connection draw = control.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    const auto start = Clock::now();
    act();
    const bool done = testing_support::run_until([&] { return drawn; }, bound);
    const double ms = ms_since(start);
    draw.disconnect();
    if (!done)
        throw std::runtime_error("the control was never drawn");
    return ms;
}

// Selects the notebook's page and waits until its control has been drawn; gives the
// milliseconds.
inline double time_view(Gtk::Notebook& infos, Gtk::Widget& control, int page,
                        std::chrono::milliseconds bound) {
    return time_to_drawn(
        control, [&] { infos.set_current_page(page); }, bound);
}

} // namespace bench
