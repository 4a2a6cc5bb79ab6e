// The Extras page: the element under the mouse, read from the active page as the pointer moves,
// and search and highlight from its box.

#include "app_fixture.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/main_loop.h"
#include "engine/web_view.h"
#include "wbfuncs/search.h"

#include <gdk/gdkkeysyms.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

const char* const kFields[] = {"edElementTag",       "edElementId",        "edElementinnerHTML",
                               "edElementclassName", "edElementinnerText", "edElementhref",
                               "edElementSrc"};

class ExtrasTest : public AppTest {
protected:
    std::vector<std::string> fields() {
        std::vector<std::string> values;
        for (const char* id : kFields)
            values.push_back(widget<Gtk::Entry>(id)->get_text());
        return values;
    }
    GtkWidget* view() { return GTK_WIDGET(platform::web_view_of(*main_browser())); }
    void tick_box(bool on) { widget<Gtk::CheckButton>("chkShowElementInfo")->set_active(on); }
};

// The box shows and hides the panel; while it is ticked the timer fills the fields from the
// element under the pointer: an image's address, then a paragraph that keeps it, then a link's,
// each value on one line.
TEST_F(ExtrasTest, FieldsFollowThePointer) {
    load(main_browser(), server.url("/inspect.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    auto* panel = widget<Gtk::Box>("PnlElementInfo1");
    EXPECT_EQ(widget<Gtk::Label>("lblElementSrc")->get_text(), "selector");

    // Unticked, the pointer over the page changes nothing.
    xdo::move(view(), 50, 50);
    EXPECT_TRUE(window->Timer1Timer());
    EXPECT_EQ(fields(), std::vector<std::string>(7));

    tick_box(true);
    EXPECT_TRUE(panel->get_visible());
    const std::string picture = server.url("/pixel.png");
    struct Case {
        int x, y;
        std::vector<std::string> shown;
    } cases[] = {
        {50, 50, {"IMG", "pic", "", "photo", "", picture, "#pic"}},
        {20,
         160,
         {"P", "para", "Line one<br>Grüße <b>bold</b>", "intro wide", "Line one Grüße bold",
          picture, "#para"}},
        {15,
         255,
         {"A", "", "plain link", "", "plain link", server.url("/page_b.html"), "html > body > a"}},
    };
    for (const Case& c : cases) {
        xdo::move(view(), c.x, c.y);
        EXPECT_TRUE(run_until([&] { return fields() == c.shown; }))
            << c.x << "," << c.y << ": " << fields()[0];
    }
    EXPECT_TRUE(messages.empty());

    // Unticked again: hidden, and the fields stay as they were.
    tick_box(false);
    EXPECT_FALSE(panel->get_visible());
    xdo::move(view(), 50, 50);
    window->Timer1Timer();
    EXPECT_EQ(fields()[0], "A");
}

// After a navigation the fields show the new page's element; what was read from the page before
// is not asked again, and nothing is told.
TEST_F(ExtrasTest, NextPageAfterNavigation) {
    load(main_browser(), server.url("/inspect.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    tick_box(true);
    xdo::move(view(), 20, 160);
    window->Timer1Timer();
    ASSERT_EQ(fields()[1], "para");
    load(main_browser(), server.url("/page_b.html"));
    xdo::move(view(), 20, 20);
    window->Timer1Timer();
    EXPECT_EQ(fields()[1], "text");
    EXPECT_EQ(fields()[6], "#text");
    EXPECT_TRUE(messages.empty());
}

// A hung page is told once, however often the timer asks; the timer keeps running, and once the
// page is stopped the fields fill again.
TEST_F(ExtrasTest, HungPageIsToldOnce) {
    server.route("/spin.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p id=spin>spin</p><script>setTimeout(() "
                                "=> { " +
                                script_marking("/spinning") + " while (true) {} }, 300)</script>"};
    });
    auto browser = main_browser();
    load(browser, server.url("/spin.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/spinning") > 0; }));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    xdo::move(view(), 20, 10);
    tick_box(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->Timer1Timer());
    EXPECT_EQ(messages, std::vector<std::string>{platform::PageDidNotAnswer::kBusy});
    EXPECT_EQ(fields(), std::vector<std::string>(7));
    window->ToolBtnStopClick();
    ASSERT_TRUE(run_until([&] { return !browser->Hung() && !browser->Busy(); }));
    load(browser, server.url("/inspect.html"));
    xdo::move(view(), 20, 160);
    EXPECT_TRUE(run_until([&] { return fields()[1] == "para"; }));
    EXPECT_EQ(messages.size(), 1U);
}

// Inside an engine handler that the engine waits on, a tick leaves the page alone.
TEST_F(ExtrasTest, NoCallInsideAnEngineHandler) {
    load(main_browser(), server.url("/inspect.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    xdo::move(view(), 50, 50);
    tick_box(true);
    {
        platform::NoWaitScope no_wait("a test's engine handler");
        EXPECT_TRUE(window->Timer1Timer());
    }
    EXPECT_EQ(fields(), std::vector<std::string>(7));
    EXPECT_TRUE(messages.empty());
    window->Timer1Timer();
    EXPECT_EQ(fields()[1], "pic");
}

// Enter in the box marks the occurrences and tells how many; Escape takes the marks away.
TEST_F(ExtrasTest, SearchFromTheBox) {
    server.route("/words.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p>Word word <b>wo</b>rd</p>"};
    });
    load(main_browser(), server.url("/words.html"));
    auto markup = [&] {
        return platform::Json::parse(
                   page_eval(platform::web_view_of(*main_browser()), "document.body.innerHTML"))
            .as_string();
    };
    const std::string before = markup();
    ASSERT_TRUE(xdo::focus(window->gobj()));
    auto* box = widget<Gtk::Entry>("edSearchAndHighlight");
    box->grab_focus();
    xdo::type("WORD");
    xdo::key("Return");
    EXPECT_TRUE(run_until([&] { return markup() != before; }));
    EXPECT_EQ(box->get_text(), "WORD");
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel1")->get_text(), "3 occurrences marked");
    const std::string mark = wbfuncs::kSearchMarkTag;
    EXPECT_EQ(markup(), "<p>" + mark + "Word</span> " + mark + "word</span> " + mark +
                            "<b>wo</b>rd</span></p>");
    xdo::key("Escape");
    EXPECT_TRUE(run_until([&] { return markup() == before; }));
    EXPECT_TRUE(messages.empty());
}

// The count in the status bar speaks of the page shown: Escape says how many marks went, a new
// page takes the count away, and a search while a page loads says that it did nothing.
TEST_F(ExtrasTest, TheSearchCountNeverOutlivesItsPage) {
    server.route("/words.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p>Word word <b>wo</b>rd</p>"};
    });
    server.route("/slow.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body>word", .delay = std::chrono::seconds(2)};
    });
    auto* status = widget<Gtk::Label>("StatusPanel1");
    auto search = [&](const std::string& text) {
        widget<Gtk::Entry>("edSearchAndHighlight")->set_text(text);
        widget<Gtk::Button>("btnSearchAndHighlight")->clicked();
    };
    GdkEventKey escape{};
    escape.type = GDK_KEY_PRESS;
    escape.keyval = GDK_KEY_Escape;

    load(main_browser(), server.url("/words.html"));
    search("word");
    EXPECT_EQ(status->get_text(), "3 occurrences marked");
    window->edSearchAndHighlightKeyPress(&escape);
    EXPECT_EQ(status->get_text(), "3 marks removed");
    window->edSearchAndHighlightKeyPress(&escape);
    EXPECT_EQ(status->get_text(), "") << "no marks left to remove";
    search("word");
    EXPECT_EQ(status->get_text(), "3 occurrences marked");

    load(main_browser(), server.url("/page_b.html"));
    EXPECT_EQ(status->get_text(), "") << "the count of the page before";

    search("page");
    const std::string count = status->get_text();
    ASSERT_TRUE(count.ends_with("marked")) << count;
    main_browser()->Navigate(server.url("/slow.html"));
    ASSERT_TRUE(run_until([&] { return main_browser()->Busy(); }));
    search("word");
    EXPECT_EQ(status->get_text(), "The page is still loading: search again once it has loaded");
    ASSERT_TRUE(run_until([&] { return !main_browser()->Busy(); }));
    search("word");
    EXPECT_EQ(status->get_text(), "1 occurrence marked");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A page that stopped answering leaves the views, search and design mode with nothing to show:
// the first time in a box, and each time in the status bar, so that an empty list is not taken
// for a page without links. Stop takes the note away with the page.
TEST_F(ExtrasTest, AHungPageIsSaidEachTimeWithOneBox) {
    server.route("/spin.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p>spin</p><script>setTimeout(() => { " +
                                script_marking("/spinning") + " while (true) {} }, 300)</script>"};
    });
    auto browser = main_browser();
    load(browser, server.url("/spin.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/spinning") > 0; }));
    auto* status = widget<Gtk::Label>("StatusPanel1");
    const std::string said = platform::PageDidNotAnswer::kBusy;

    user_switch_to(1); // Document Info, on its Source view
    EXPECT_EQ(status->get_text(), said) << "Source";
    auto* infos = widget<Gtk::Notebook>("PageControlInfos");
    for (int view : {1, 2, 4, 5, 6}) {
        status->set_text("");
        infos->set_current_page(view);
        EXPECT_EQ(status->get_text(), said) << "view " << view;
    }
    user_switch_to(0);
    status->set_text("");
    widget<Gtk::Entry>("edSearchAndHighlight")->set_text("spin");
    widget<Gtk::Button>("btnSearchAndHighlight")->clicked();
    EXPECT_EQ(status->get_text(), said) << "search";
    status->set_text("");
    widget<Gtk::CheckMenuItem>("DesignMode1")->activate();
    EXPECT_EQ(status->get_text(), said) << "design mode";
    EXPECT_EQ(messages, std::vector<std::string>{said});

    window->ToolBtnStopClick();
    ASSERT_TRUE(run_until([&] { return !browser->Hung() && !browser->Busy(); }));
    EXPECT_EQ(status->get_text(), "");
}

} // namespace
} // namespace testing_support
