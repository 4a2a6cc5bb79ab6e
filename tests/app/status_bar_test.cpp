// The status bar's panels and the security zone of the active page.

#include "app/status_bar_layout.h"
#include "app_fixture.h"
#include "support/windows.h"

#include "engine/zones.h"

#include <chrono>
#include <cstdlib>
#include <utility>

namespace testing_support {
namespace {

TEST(StatusBarLayout, PanelOneTakesHalfTheBar) {
    struct Case {
        int width;
        double scale;
        std::array<int, 5> widths;
    } cases[] = {
        {1000, 1.0, {80, 490, 90, 25, 150}},
        {999, 1.0, {80, 489, 90, 25, 150}},
        {10, 1.0, {80, -5, 90, 25, 150}},
        {1000, 1.25, {100, 490, 113, 31, 188}},
    };
    for (const Case& c : cases) {
        StatusBarLayout layout = ComputeStatusBarLayout(c.width, c.scale);
        EXPECT_EQ(layout.widths, c.widths) << c.width;
        EXPECT_EQ(layout.lefts[2], c.widths[0] + c.widths[1]) << c.width;
    }
}

TEST(StatusBarLayout, ScaleFollowsTheFontAndTheLongestTexts) {
    struct Case {
        double font_pixels;
        int progress_text;
        int zone_text;
        double scale;
    } cases[] = {
        {32.0 / 3, 70, 120, 1.0},                       // 8 points at 96 dpi
        {40.0 / 3, 70, 120, 1.25},                      // 10 points
        {32.0 / 3, 84, 120, 1.05},                      // a wider font of 8 points
        {32.0 / 3, 70, 165, 1.1},  {8.0, 40, 75, 0.75}, // 6 points
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StatusBarScale(c.font_pixels, c.progress_text, c.zone_text), c.scale)
            << c.font_pixels << " " << c.progress_text << " " << c.zone_text;
}

Gdk::Rectangle bounds(Gtk::Widget* w) {
    return w->get_allocation();
}

TEST_F(AppTest, ProgressBarSitsInPanelTwoAfterEveryResize) {
    auto* status_bar = widget<Gtk::Fixed>("StatusBar1");
    auto* panel1 = widget<Gtk::Label>("StatusPanel1");
    auto* progress = widget<Gtk::ProgressBar>("ProgressBar1");
    auto* panel3 = widget<Gtk::DrawingArea>("StatusPanel3");
    auto* panel4 = widget<Gtk::Label>("StatusPanel4");
    int height = -1;
    for (int width : {1000, 999, 1280, 1000}) {
        window->resize(width, 700);
        auto right = [](Gtk::Widget* w) { return bounds(w).get_x() + bounds(w).get_width(); };
        ASSERT_TRUE(run_until([&] {
            int bar = status_bar->get_allocated_width();
            return bar > 0 && bounds(panel1).get_width() == bar / 2 - 10 &&
                   bounds(progress).get_x() == right(panel1) &&
                   bounds(panel3).get_x() == right(progress) + 5;
        })) << width;
        // The test desktop's font is wider than the 8-point one the fixed widths were made for.
        EXPECT_GE(bounds(progress).get_width(), 85) << width;
        EXPECT_EQ(bounds(panel4).get_x(), right(panel3)) << width;
        EXPECT_GE(bounds(panel4).get_width(), 150) << width;
        // The bar keeps its height: laying it out does not feed its height back into itself.
        if (height < 0)
            height = status_bar->get_allocated_height();
        EXPECT_EQ(status_bar->get_allocated_height(), height) << width;
    }
}

// The panels' widths follow the bar's width; the bar asks for none of its own, so laying it out
// never widens the window, which keeps its size and can be made narrower again.
TEST_F(AppTest, TheStatusBarNeverWidensTheWindow) {
    auto* status_bar = widget<Gtk::Fixed>("StatusBar1");
    auto* panel4 = widget<Gtk::Label>("StatusPanel4");
    ASSERT_TRUE(run_until([&] { return status_bar->get_allocated_width() > 1; }));
    run_for(std::chrono::milliseconds(300)); // time for any layout that would widen it
    EXPECT_EQ(window->get_width(), 1000);    // the fixture's size
    for (int width : {1280, 806, 700}) {
        window->resize(width, 629);
        ASSERT_TRUE(run_until([&] { return window->get_width() == width; }))
            << width << ": the window is " << window->get_width();
        run_for(std::chrono::milliseconds(100));
        EXPECT_EQ(window->get_width(), width);
        // The last panel starts where it should and is cut at the window's edge if need be.
        EXPECT_LT(panel4->get_allocation().get_x(), width) << width;
    }
}

TEST_F(AppTest, ZonePanelNamesTheZoneOfTheActivePage) {
    // The zone is looked up when the icon panel is drawn.
    auto painted_zone = [&] {
        EXPECT_TRUE(wait_for_paint(GTK_WIDGET(widget<Gtk::Fixed>("StatusBar1")->gobj())));
        return std::string(widget<Gtk::Label>("StatusPanel4")->get_text());
    };
    EXPECT_EQ(painted_zone(), "My Computer") << "the start page is ours";
    load(main_browser(), server.url("/page_a.html"));
    EXPECT_EQ(painted_zone(), "Local intranet");
    g_autofree char* file =
        g_filename_to_uri(ZELVANE_FIXTURES_DIR "/page_a.html", nullptr, nullptr);
    load(main_browser(), file);
    EXPECT_EQ(painted_zone(), "My Computer");

    // Without an active browser the icon panel stays empty and the name stays.
    window->NewTabBlankClick();
    window->CloseTab1Click();
    ASSERT_EQ(window->GetActiveBrowser(), nullptr);
    EXPECT_EQ(painted_zone(), "My Computer");
}

// Drawing the zone's icon looks the zone up and names it; naming it again with the same name
// would lay the whole window out after every drawing of the bar.
TEST_F(AppTest, DrawingTheZonePanelDoesNotLayTheWindowOutAgain) {
    auto* icon = widget<Gtk::DrawingArea>("StatusPanel3");
    auto* status_bar = widget<Gtk::Fixed>("StatusBar1");
    load(main_browser(), server.url("/page_a.html"));
    ASSERT_TRUE(wait_for_paint(GTK_WIDGET(status_bar->gobj())));
    run_for(std::chrono::milliseconds(300)); // the window settles
    int layouts = 0;
    sigc::connection counting =
        window->signal_size_allocate().connect([&layouts](Gtk::Allocation&) { ++layouts; });
    for (int i = 0; i < 5; ++i) {
        icon->queue_draw();
        ASSERT_TRUE(wait_for_paint(GTK_WIDGET(icon->gobj())));
    }
    run_for(std::chrono::milliseconds(100));
    counting.disconnect();
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel4")->get_text(), "Local intranet");
}

// The rows of a widget that its drawing paints, in the coordinates of its parent: first and one
// past the last.
std::pair<int, int> painted_rows(Gtk::Widget* widget) {
    const Gtk::Allocation area = widget->get_allocation();
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, area.get_width(), area.get_height());
    auto canvas = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget->gobj()), canvas->cobj());
    surface->flush();
    int first = -1;
    int end = -1;
    for (int y = 0; y < area.get_height(); ++y) {
        const auto* row = reinterpret_cast<const guint32*>(
            surface->get_data() + static_cast<std::ptrdiff_t>(y) * surface->get_stride());
        for (int x = 0; x < area.get_width(); ++x)
            if (row[x] >> 24) { // not transparent
                if (first < 0)
                    first = y;
                end = y + 1;
                break;
            }
    }
    return {area.get_y() + first, area.get_y() + end};
}

TEST_F(AppTest, ProgressBarIsCentredInTheStatusBar) {
    widget<Gtk::ProgressBar>("ProgressBar1")->set_fraction(1.0);
    ASSERT_TRUE(run_until([&] {
        return widget<Gtk::ProgressBar>("ProgressBar1")->get_parent() ==
               widget<Gtk::Fixed>("StatusBar1");
    }));
    // Where the bar was moved to is its allocation once the window has laid it out.
    ASSERT_TRUE(wait_for_paint(GTK_WIDGET(widget<Gtk::Fixed>("StatusBar1")->gobj())));
    auto [top, bottom] = painted_rows(widget<Gtk::ProgressBar>("ProgressBar1"));
    const int bar_top = widget<Gtk::Fixed>("StatusBar1")->get_allocation().get_y();
    top -= bar_top;
    bottom -= bar_top;
    const int height = widget<Gtk::Fixed>("StatusBar1")->get_allocated_height();
    ASSERT_GE(top, 0) << "the bar paints something";
    EXPECT_LE(std::abs((top + bottom) - height), 1)
        << "painted rows " << top << " to " << bottom << " in a bar " << height << " high";
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, height);
}

// The widths are for an 8-point font; with the desktop's font, whatever its size, the longest
// texts of the progress and zone panels show whole, and the progress bar stays in its panel.
TEST_F(AppTest, StatusPanelsShowTheirLongestTextsWithTheDesktopFont) {
    auto settings = Gtk::Settings::get_default();
    const Glib::ustring desktop_font = settings->property_gtk_font_name();
    std::string longest_zone;
    int longest_width = 0;
    for (int zone = 0; zone < 5; ++zone) {
        platform::ZONEATTRIBUTES attributes;
        ASSERT_TRUE(platform::GetZoneAttributes(zone, attributes));
        int width = 0, height = 0;
        widget<Gtk::Label>("StatusPanel4")
            ->create_pango_layout(attributes.szDisplayName)
            ->get_pixel_size(width, height);
        if (width > longest_width) {
            longest_width = width;
            longest_zone = attributes.szDisplayName;
        }
    }
    auto fits = [](Gtk::Label* panel, const std::string& text) {
        panel->set_text(text);
        int minimum = 0, natural = 0;
        panel->get_preferred_width(minimum, natural);
        return natural <= panel->get_allocated_width();
    };
    for (const char* font : {"Sans 8", "Sans 10", "Sans 14", "Serif 12"}) {
        settings->property_gtk_font_name() = font;
        ASSERT_TRUE(run_until([&] {
            return fits(widget<Gtk::Label>("StatusPanel0"), "100 % loaded...");
        })) << font
            << ": panel 0 is " << widget<Gtk::Label>("StatusPanel0")->get_allocated_width();
        EXPECT_TRUE(fits(widget<Gtk::Label>("StatusPanel4"), longest_zone))
            << font << ": panel 4 is " << widget<Gtk::Label>("StatusPanel4")->get_allocated_width();
        const Gdk::Rectangle bar = widget<Gtk::ProgressBar>("ProgressBar1")->get_allocation();
        EXPECT_GE(bar.get_x(), widget<Gtk::Label>("StatusPanel1")->get_allocation().get_x() +
                                   widget<Gtk::Label>("StatusPanel1")->get_allocated_width())
            << font;
        EXPECT_EQ(bar.get_x() + bar.get_width() + 5,
                  widget<Gtk::DrawingArea>("StatusPanel3")->get_allocation().get_x())
            << font;
    }
    settings->property_gtk_font_name() = desktop_font;
}

} // namespace
} // namespace testing_support
