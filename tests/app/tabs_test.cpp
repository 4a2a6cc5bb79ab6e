// The tab set: which browser commands act on, making, duplicating and closing tabs, pages that
// open or close windows.

#include "app_fixture.h"
#include "engine/web_view.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include <atk/atk.h>
#include <glibmm/main.h>

#include <functional>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

TEST_F(AppTest, StartsWithTheBrowserAndDocumentInfoPages) {
    ASSERT_EQ(tab_count(), 2);
    EXPECT_EQ(caption(0), "WebBrowser");
    EXPECT_EQ(caption(1), "Document Info");
    EXPECT_EQ(window->GetActiveBrowser(), main_browser());
    EXPECT_EQ(MainWindowTestAccess::last_browser(*window), main_browser());
}

TEST_F(AppTest, DocumentInfoActsOnTheBrowserLeftLast) {
    window->NewTabBlankClick();
    ASSERT_EQ(tab_count(), 3);
    auto blank = window->GetActiveBrowser();
    ASSERT_NE(blank, main_browser());
    user_switch_to(2); // leaving the blank tab for Document Info
    EXPECT_EQ(active_index(), 2);
    EXPECT_EQ(caption(2), "Document Info");
    EXPECT_EQ(window->GetActiveBrowser(), blank);

    // After a tab is closed there is no browser to act on until a browser tab is left again.
    user_switch_to(1);
    window->CloseTab1Click();
    EXPECT_EQ(tab_count(), 2);
    EXPECT_FALSE(MainWindowTestAccess::last_browser(*window));
    EXPECT_FALSE(blank->alive());
    ASSERT_EQ(caption(active_index()), "Document Info");
    EXPECT_EQ(window->GetActiveBrowser(), nullptr);
}

TEST_F(AppTest, NewTabGoesRightOfTheActiveTabEvenDocumentInfo) {
    user_switch_to(1);
    window->NewTabBlankClick();
    ASSERT_EQ(tab_count(), 3);
    EXPECT_EQ(caption(2), "Blank Page");
    EXPECT_EQ(active_index(), 2);
    EXPECT_EQ(window->GetActiveBrowser()->LocationURL(), "about:blank");
}

TEST_F(AppTest, CreateBrowserTabWithBlankAddressDoesNotNavigate) {
    Gtk::Widget* page = window->CreateBrowserTab("   ", "Nothing");
    ASSERT_NE(page, nullptr);
    auto browser = window->BrowserOfPage(page);
    EXPECT_EQ(browser->LocationURL(), "");
    EXPECT_FALSE(browser->Document().has_value());
    EXPECT_EQ(caption(1), "Nothing");
    EXPECT_EQ(active_index(), 1);
}

TEST_F(AppTest, CreateBrowserTabThatFailsLeavesNothingBehind) {
    EXPECT_EQ(window->CreateBrowserTab("http://[broken", "Broken"), nullptr);
    EXPECT_EQ(tab_count(), 2);
    EXPECT_TRUE(messages.empty()) << "the failure is not reported";
}

// Clicks the page's button at the top left corner, as a user does.
void click_page(TfrmMyBrowser& window, const TfrmMyBrowser::BrowserPtr& browser) {
    ASSERT_TRUE(xdo::focus(window.gobj()));
    xdo::click(GTK_WIDGET(platform::web_view_of(*browser)), 50, 50);
}

TEST_F(AppTest, PageOpensWindowsOnlyOnceLoaded) {
    // The page asks for a window while it is still loading, by itself and by the user's click,
    // then again by a click once loaded.
    server.route("/eager.html", [&](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Eager</title><button id=open "
                                "style=\"position:fixed;left:0;top:0;width:300px;height:100px\" "
                                "onclick=\"window.open('/page_b.html')\">Open</button><script>"
                                "window.early = window.open('/page_b.html') !== null;</script>"
                                "<img src=\"/slow.png\">"};
    });
    server.route("/slow.png",
                 [](const Request&) { return Response{.status = 404, .delay = 1500ms}; });
    auto main = main_browser();
    main->Navigate(server.url("/eager.html"));
    WebKitWebView* view = platform::web_view_of(*main);
    ASSERT_TRUE(run_until([&] { return page_eval(view, "window.early") == "false"; }));
    ASSERT_NE(main->ReadyState(), platform::READYSTATE_COMPLETE);
    click_page(*window, main);
    ASSERT_TRUE(run_until([&] {
        auto lines = log_lines();
        return std::count(lines.begin(), lines.end(), "OnNewWindow") == 1;
    }));
    wbfuncs::WaitForBrowser(main);
    EXPECT_EQ(tab_count(), 2);
    EXPECT_EQ(log_lines().back(), "OnDocumentComplete " + server.url("/eager.html"));

    click_page(*window, main);
    ASSERT_TRUE(run_until([&] { return tab_count() == 3; }));
    EXPECT_EQ(caption(1), "New Browser");
    auto opened = window->GetActiveBrowser();
    ASSERT_TRUE(run_until([&] {
        return opened->LocationURL() == server.url("/page_b.html") &&
               opened->ReadyState() == platform::READYSTATE_COMPLETE;
    }));
    // Both clicks' requests were logged, the refused one too.
    auto lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnNewWindow"), 2);
}

TEST_F(AppTest, PageThatClosesItsWindowKeepsItsTabOnABlankPage) {
    load(main_browser(), server.url("/opener.html"));
    page_eval(platform::web_view_of(*main_browser()), "target = '/closer.html'");
    click_page(*window, main_browser());
    ASSERT_TRUE(run_until([&] { return tab_count() == 3; }));
    auto closer = window->GetActiveBrowser();
    ASSERT_TRUE(run_until(
        [&] { return closer->LocationURL() == server.url("/closer.html") && !closer->Busy(); }));
    page_start(platform::web_view_of(*closer), "window.close()");
    ASSERT_TRUE(run_until([&] { return closer->LocationURL() == "about:blank"; }));
    EXPECT_EQ(tab_count(), 3);
    EXPECT_TRUE(closer->alive());
}

// One page asking for a hundred windows from a timer, or for many with one click.
TEST_F(AppTest, APageOpensOneTabPerClickAndNoneByItself) {
    server.route("/timer.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Timer</title><script>onload = () => "
                                "setTimeout(() => { for (let i = 0; i < 100; ++i) "
                                "window.open('/page_b.html'); document.title = 'Opened'; }, 100);"
                                "</script>"};
    });
    load(main_browser(), server.url("/timer.html"));
    ASSERT_TRUE(
        run_until([&] { return page_title(platform::web_view_of(*main_browser())) == "Opened"; }));
    run_pending();
    EXPECT_EQ(tab_count(), 2);

    load(main_browser(), server.url("/opener.html"));
    page_eval(platform::web_view_of(*main_browser()), "times = 25");
    click_page(*window, main_browser());
    ASSERT_TRUE(run_until([&] { return tab_count() == 3; }));
    // The page answers once its click handler, which asks for all its windows, is over.
    page_eval(platform::web_view_of(*main_browser()), "0");
    run_pending();
    EXPECT_EQ(tab_count(), 3);
    auto lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnNewWindow"), 1);
}

TEST_F(AppTest, GoInANewBlankTabReplacesTheBlankPage) {
    window->NewTabBlankClick();
    auto blank = window->GetActiveBrowser();
    ASSERT_EQ(blank->LocationURL(), "about:blank");
    widget<Gtk::Entry>("edURL")->set_text(server.url("/page_a.html"));
    window->btnGoClick();
    EXPECT_EQ(blank->LocationURL(), server.url("/page_a.html"));
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    EXPECT_FALSE(blank->CanGoBack);
    EXPECT_FALSE(webkit_web_view_can_go_back(platform::web_view_of(*blank)));
}

TEST_F(AppTest, DuplicateShowsTheEditedPage) {
    load(main_browser(), server.url("/page_a.html"));
    main_browser()->Document()->as_html_document().body()->set_innerHTML(
        "<p id=\"edited\">changed in the program</p>");
    user_switch_to(1); // from Document Info: the copy goes right of it
    window->DuplicateTab1Click();
    ASSERT_EQ(tab_count(), 3);
    EXPECT_EQ(active_index(), 2);
    EXPECT_EQ(caption(2), "New Browser");
    auto copy = window->GetActiveBrowser();
    EXPECT_EQ(copy->LocationURL(), server.url("/page_a.html"));
    EXPECT_EQ(copy->Document()->as_html_document().body()->innerHTML(),
              "<p id=\"edited\">changed in the program</p>");
}

TEST_F(AppTest, ClosingATabEndsTheWaitsOnIt) {
    server.route("/slow.html", [](const Request&) {
        return Response{.body = "<title>Slow</title>", .delay = 5s};
    });
    window->NewTabBlankClick();
    auto watched = window->GetActiveBrowser();
    Glib::signal_timeout().connect_once([&] { window->CloseTab1Click(); }, 300);
    auto started = std::chrono::steady_clock::now();
    wbfuncs::NavigateAndWait(watched, server.url("/slow.html"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_FALSE(watched->alive());
    EXPECT_EQ(tab_count(), 2);
    // Using the closed browser afterwards is harmless.
    EXPECT_FALSE(wbfuncs::DocumentLoaded(watched));
    wbfuncs::FocusDocument(watched);

    // A tab closed while it is being made is no tab to return.
    widget<Gtk::Notebook>("PageControl")->set_current_page(0);
    Glib::signal_timeout().connect_once([&] { window->CloseTab1Click(); }, 300);
    EXPECT_EQ(window->CreateBrowserTab(server.url("/slow.html"), "Slow"), nullptr);
    EXPECT_EQ(tab_count(), 2);
}

// What an assistive technology's bridge does when an object's parent changes, as a page's does
// when it leaves a notebook: it asks the object for its states.
gboolean ask_for_states(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    if (auto* object = ATK_OBJECT(g_value_get_object(&values[0])))
        if (AtkStateSet* states = atk_object_ref_state_set(object))
            g_object_unref(states);
    return TRUE;
}

// While an assistive technology listens, closing a tab and closing the window log nothing (a
// logged critical fails the test).
TEST_F(AppTest, ClosingTabsAndTheWindowLogNothingWhileAssistiveTechnologyListens) {
    // The notebooks' accessible objects, with those of their pages, as the bridge has them.
    std::function<void(Gtk::Widget&)> make_accessible = [&](Gtk::Widget& widget) {
        if (dynamic_cast<Gtk::Notebook*>(&widget))
            gtk_widget_get_accessible(widget.gobj());
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
            for (Gtk::Widget* child : container->get_children())
                make_accessible(*child);
    };
    make_accessible(*window);
    const guint listener =
        atk_add_global_event_listener(ask_for_states, "Gtk:AtkObject:property-change");
    ASSERT_NE(listener, 0u);
    window->NewTabBlankClick();
    ASSERT_EQ(tab_count(), 3);
    window->CloseTab1Click();
    EXPECT_EQ(tab_count(), 2);
    EXPECT_TRUE(widget<Gtk::Notebook>("PageControl")->get_show_tabs());
    user_switch_to(1); // Document Info: its views' notebook too
    window.reset();
    run_pending();
    atk_remove_global_event_listener(listener);
}

TEST_F(AppTest, FirstTabAndDocumentInfoCannotBeClosed) {
    window->CloseTab1Click();
    user_switch_to(1);
    window->CloseTab1Click();
    EXPECT_EQ(tab_count(), 2);
    EXPECT_TRUE(main_browser()->alive());
}

} // namespace
} // namespace testing_support

namespace testing_support {
namespace {

// Right-clicks the tab of a page, as a user does.
void right_click_tab(TfrmMyBrowser& window, int index) {
    auto* tabs = MainWindowTestAccess::find<Gtk::Notebook>(window, "PageControl");
    Gtk::Widget* label = tabs->get_tab_label(*tabs->get_nth_page(index));
    xdo::right_click(label->gobj(), 3, 3);
}

TEST_F(AppTest, RightClickOnATabActivatesItAndOffersTheMenu) {
    load(main_browser(), server.url("/page_a.html"));
    window->CreateBrowserTab(server.url("/page_b.html"), "Second");
    user_switch_to(0);
    ASSERT_TRUE(xdo::focus(window->gobj()));
    const std::string address = widget<Gtk::Entry>("edURL")->get_text();

    ASSERT_EQ(caption(1), "Second");
    right_click_tab(*window, 1);
    ASSERT_TRUE(run_until([&] { return widget<Gtk::Menu>("PCPopup")->get_visible(); }));
    EXPECT_EQ(active_index(), 1);
    EXPECT_TRUE(widget<Gtk::MenuItem>("CloseTab1")->get_sensitive());
    EXPECT_TRUE(widget<Gtk::MenuItem>("DuplicateTab1")->get_sensitive());
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), address)
        << "a program activation keeps the old state";
    widget<Gtk::Menu>("PCPopup")->popdown();

    right_click_tab(*window, 0);
    ASSERT_TRUE(run_until([&] { return widget<Gtk::Menu>("PCPopup")->get_visible(); }));
    EXPECT_FALSE(widget<Gtk::MenuItem>("CloseTab1")->get_sensitive())
        << "the first tab cannot be closed";
    widget<Gtk::Menu>("PCPopup")->popdown();

    right_click_tab(*window, 2);
    run_for(std::chrono::milliseconds(300)); // time for a menu that must not open
    EXPECT_EQ(caption(active_index()), "Document Info");
    EXPECT_FALSE(widget<Gtk::Menu>("PCPopup")->get_visible())
        << "no menu for the Document Info tab";
}

// Right-clicked before it was ever shown, the Document Info tab comes up with its views, and the
// commands find the browser it inspects: the one the user was on.
TEST_F(AppTest, RightClickOnDocumentInfoBeforeItWasShownBringsItsViews) {
    load(main_browser(), server.url("/page_a.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    right_click_tab(*window, 1);
    ASSERT_TRUE(run_until([&] { return caption(active_index()) == "Document Info"; }));
    EXPECT_EQ(window->GetActiveBrowser(), main_browser());
    Gtk::Notebook* views = nullptr;
    ASSERT_NO_THROW(views = widget<Gtk::Notebook>("PageControlInfos"));
    EXPECT_TRUE(run_until([&] { return views->get_mapped(); })) << "the views show";
    views->set_current_page(2);
    std::vector<std::string> links;
    widget<Gtk::ListStore>("LbLinksStore")->foreach_iter([&](const Gtk::TreeIter& row) {
        Glib::ustring text;
        row->get_value(0, text);
        links.push_back(text);
        return false;
    });
    EXPECT_EQ(links, std::vector<std::string>{server.url("/page_b.html")});
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace testing_support
