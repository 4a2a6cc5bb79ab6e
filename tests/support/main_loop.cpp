/*
 * Turns the default GLib main context by hand, so a test can block while GTK, WebKit and timers do
 * their work. The two timed waits sleep inside an iteration and depend on a repeating timeout
 * source to hand control back for the next check; draining what is ready never sleeps and needs no
 * such source.
 */
#include "support/main_loop.h"

#include <glib.h>

#include <memory>

namespace testing_support {

namespace {

// Dropping the reference is not enough: the context holds its own, so an undestroyed source would
// keep firing into a flag on a stack frame that has ended.
struct SourceDestroy {
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
};
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;

// A timeout source on the default context whose only job is to wake up the blocking iteration.
SourcePtr attach_timeout(std::chrono::milliseconds interval, bool* fired) {
    SourcePtr source{g_timeout_source_new(static_cast<guint>(interval.count()))};
    g_source_set_callback(
        source.get(),
        [](gpointer flag) -> gboolean {
            if (flag) {
                *static_cast<bool*>(flag) = true;
            }
            return G_SOURCE_CONTINUE;
        },
        fired, nullptr);
    g_source_attach(source.get(), g_main_context_default());
    return source;
}

} // namespace

bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limit;
    const SourcePtr tick = attach_timeout(std::chrono::milliseconds(50), nullptr);
    while (!condition()) {
        // The condition is tested before the deadline, so one that already holds returns true even
        // with a zero limit.
        if (clock::now() >= deadline) {
            return false;
        }
        g_main_context_iteration(g_main_context_default(), TRUE);
    }
    return true;
}

void run_for(std::chrono::milliseconds duration) {
    bool done = false;
    const SourcePtr timeout = attach_timeout(duration, &done);
    while (!done) {
        g_main_context_iteration(g_main_context_default(), TRUE);
    }
}

void run_pending() {
    // Bounded, because a page that animates always has something ready.
    for (int i = 0; i < 1000 && g_main_context_iteration(g_main_context_default(), FALSE); ++i) {
    }
}

} // namespace testing_support
