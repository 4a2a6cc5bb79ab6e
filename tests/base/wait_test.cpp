// Where no wait may run, a wait that would sleep fails at once; a condition that already holds
// is no wait.

#include "base/errors.h"
#include "base/main_loop.h"

#include <glib.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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

} // namespace
