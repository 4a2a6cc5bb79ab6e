// The status bar's panels and the security zone of the active page.

#include "app/status_bar_layout.h"
#include "app_fixture.h"

namespace testing_support {
namespace {

TEST(StatusBarLayout, PanelOneTakesHalfTheBar) {
    struct Case {
        int width;
        std::array<int, 5> widths;
    } cases[] = {
        {1000, {80, 490, 90, 25, 150}},
        {999, {80, 489, 90, 25, 150}},
        {10, {80, -5, 90, 25, 150}},
    };
    for (const Case& c : cases) {
        StatusBarLayout layout = ComputeStatusBarLayout(c.width);
        EXPECT_EQ(layout.widths, c.widths) << c.width;
        EXPECT_EQ(layout.lefts[2], 80 + c.widths[1]) << c.width;
    }
}

Gdk::Rectangle bounds(Gtk::Widget* w) {
    return w->get_allocation();
}

TEST_F(AppTest, ProgressBarSitsInPanelTwoAfterEveryResize) {
    for (int width : {1000, 999, 1280}) {
        window->resize(width, 700);
        ASSERT_TRUE(run_until([&] {
            int bar = window->StatusBar1->get_allocated_width();
            return bar > 0 && bounds(window->StatusPanel1).get_width() == bar / 2 - 10 &&
                   bounds(window->ProgressBar1).get_width() == 85;
        })) << width;
        int bar = window->StatusBar1->get_allocated_width();
        int left = bounds(window->StatusPanel1).get_x() + bar / 2 - 10;
        EXPECT_EQ(bounds(window->ProgressBar1).get_x(), left) << width;
        EXPECT_EQ(bounds(window->StatusPanel3).get_x(), left + 90) << width;
        EXPECT_EQ(bounds(window->StatusPanel4).get_width(), 150) << width;
    }
}

TEST_F(AppTest, ZonePanelNamesTheZoneOfTheActivePage) {
    auto painted_zone = [&] {
        window->StatusBar1->queue_draw();
        run_for(std::chrono::milliseconds(100));
        return std::string(window->StatusPanel4->get_text());
    };
    EXPECT_EQ(painted_zone(), "My Computer") << "the start page is ours";
    load(window->WebBrowser1, server.url("/page_a.html"));
    EXPECT_EQ(painted_zone(), "Local intranet");
    g_autofree char* file =
        g_filename_to_uri(ZELVANE_FIXTURES_DIR "/page_a.html", nullptr, nullptr);
    load(window->WebBrowser1, file);
    EXPECT_EQ(painted_zone(), "My Computer");

    // Without an active browser the icon panel stays empty and the name stays.
    window->NewTabBlankClick();
    window->CloseTab1Click();
    ASSERT_EQ(window->GetActiveBrowser(), nullptr);
    EXPECT_EQ(painted_zone(), "My Computer");
}

} // namespace
} // namespace testing_support
