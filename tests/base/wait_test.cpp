// Where no wait may run, a wait that would sleep fails at once; a condition that already holds
// is no wait; a bounded wait ends at its bound, when its condition holds, or on quit, and leaves
// no timer behind.

#include "base/errors.h"
#include "base/main_loop.h"

#include <glib.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using platform::NoWaitScope;
using platform::wait_until;

bool refused_wait() {
    bool refused = false;
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        try {
            wait_until([] { return false; });
        } catch (const platform::WaitForbidden&) {
            refused = true;
        }
    }
    EXPECT_EQ(failures.size(), refused ? 1 : 0) << "a refused wait logs a critical message";
    return refused;
}

TEST(NoWaitScope, RefusesWaitsUntilTheOutermostScopeEnds) {
    int ticks = 0;
    auto ticking = [&] { return ++ticks > 2; };
    {
        NoWaitScope outer("the outer handler");
        EXPECT_TRUE(wait_until([] { return true; })) << "nothing to wait for";
        EXPECT_TRUE(refused_wait());
        {
            NoWaitScope inner("the inner handler");
            EXPECT_TRUE(refused_wait());
        }
        EXPECT_TRUE(refused_wait()) << "the outer scope still holds";
    }
    // Out of every scope, waits run again.
    guint source = g_idle_add([](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    EXPECT_TRUE(wait_until(ticking));
    g_source_remove(source);
}

TEST(BoundedWait, EndsAtItsBoundWhenItsConditionHoldsOrOnQuit) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    // Nothing else wakes the loop: the bound's own timer must.
    auto started = Clock::now();
    EXPECT_FALSE(wait_until([] { return false; }, 100ms));
    EXPECT_GE(Clock::now() - started, 100ms);
    EXPECT_LT(Clock::now() - started, 5s);

    bool done = false;
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &done);
    started = Clock::now();
    EXPECT_TRUE(wait_until([&] { return done; }, 10s));
    EXPECT_LT(Clock::now() - started, 5s);
    // The bound's timer is gone with the wait: nothing is left to dispatch.
    EXPECT_FALSE(g_main_context_pending(nullptr));

    platform::request_quit();
    EXPECT_FALSE(wait_until([] { return false; }, 10s));
    platform::reset_quit_request();
}

TEST(BoundedWait, AWaitThatThrowsLeavesNoTimerBehind) {
    using namespace std::chrono_literals;
    int calls = 0;
    EXPECT_THROW(wait_until(
                     [&]() -> bool {
                         if (++calls == 1)
                             throw std::runtime_error("the condition failed");
                         return false;
                     },
                     50ms),
                 std::runtime_error);
    {
        NoWaitScope no_wait("a test");
        // The critical message a refused wait logs is expected here.
        testing::TestPartResultArray failures;
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_THROW(wait_until([] { return false; }, 50ms), platform::WaitForbidden);
    }
    // Neither wait's timer is left to fire into a frame that is gone.
    g_usleep(100000);
    EXPECT_FALSE(g_main_context_iteration(nullptr, FALSE));
}

} // namespace
