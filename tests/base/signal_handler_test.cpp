// A handler id kept with its object: disconnected once, from the right object, whatever happened
// to the object meanwhile.

#include "base/gobject_ptr.h"
#include "base/signal_handler.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

using platform::GObjectPtr;
using platform::SignalHandler;

void count(GSimpleAction*, GVariant*, gpointer data) {
    ++*static_cast<int*>(data);
}

GObjectPtr<GSimpleAction> action(const char* name) {
    return GObjectPtr<GSimpleAction>(g_simple_action_new(name, nullptr));
}

SignalHandler counting(const GObjectPtr<GSimpleAction>& on, int& calls) {
    return SignalHandler::connect(on.get(), "activate", G_CALLBACK(count), &calls);
}

TEST(SignalHandler, DisconnectsFromItsOwnObjectOnce) {
    struct Case {
        const char* what;
        // Does something to the handler connected to `a`; `b` has one of its own.
        std::function<void(std::optional<SignalHandler>& handler)> act;
        int calls_on_a;
    };
    const Case cases[] = {
        {"kept", [](std::optional<SignalHandler>&) {}, 1},
        {"reset", [](std::optional<SignalHandler>& h) { h->reset(); }, 0},
        {"destroyed", [](std::optional<SignalHandler>& h) { h.reset(); }, 0},
        {"reset twice",
         [](std::optional<SignalHandler>& h) {
             h->reset();
             h->reset();
         },
         0},
        {"moved and the copy destroyed",
         [](std::optional<SignalHandler>& h) { SignalHandler moved = std::move(*h); }, 0},
        {"moved and kept",
         [](std::optional<SignalHandler>& h) {
             SignalHandler moved = std::move(*h);
             *h = std::move(moved);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = action("a");
        auto b = action("b");
        int on_a = 0;
        int on_b = 0;
        std::optional<SignalHandler> handler(counting(a, on_a));
        SignalHandler other = counting(b, on_b);
        c.act(handler);
        g_action_activate(G_ACTION(a.get()), nullptr);
        g_action_activate(G_ACTION(b.get()), nullptr);
        EXPECT_EQ(on_a, c.calls_on_a);
        EXPECT_EQ(on_b, 1) << "the other object's handler is untouched";
    }
}

// The object may go first (a view destroyed with its window): the handler then has nothing to do,
// and says nothing (a GLib warning fails the test).
TEST(SignalHandler, OutlivesItsObject) {
    int calls = 0;
    auto a = action("a");
    SignalHandler handler = counting(a, calls);
    a.reset();
    handler.reset();
    EXPECT_FALSE(handler);
}

} // namespace
