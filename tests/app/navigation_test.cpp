// The address bar, the search box and the toolbar's navigation buttons.

#include "app/search_address.h"
#include "app_fixture.h"
#include "engine/web_view.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include <glib.h>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

TEST_F(AppTest, GoWithEmptyAddressDoesNothing) {
    // The line is a marker. A navigation clears the log, so finding "kept" still last shows that
    // none was begun.
    window->AddToEventLog("kept");
    widget<Gtk::Entry>("edURL")->set_text("");
    window->btnGoClick();
    EXPECT_EQ(log_lines().back(), "kept");
    EXPECT_EQ(main_browser()->LocationURL(), platform::kStartPageAddress);
}

// The history starts as page_a, page_b. If Go puts page_c in the place of page_b, Back from page_c
// leads to page_a; had Go added an entry, Back would lead to page_b instead.
TEST_F(AppTest, GoReplacesTheCurrentHistoryEntryAndFocusesThePage) {
    load(main_browser(), server.url("/page_a.html"));
    load(main_browser(), server.url("/page_b.html"));
    window->AddToEventLog("old line");
    widget<Gtk::Entry>("edURL")->set_text(server.url("/page_c.html"));
    window->btnGoClick();
    auto b = main_browser();
    // Checked without run_until, so btnGoClick has to return only after the page is complete.
    EXPECT_EQ(b->LocationURL(), server.url("/page_c.html"));
    EXPECT_EQ(b->ReadyState(), platform::READYSTATE_COMPLETE);
    auto lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "old line"), 0) << "the log was cleared";
    EXPECT_EQ(window->get_focus()->gobj(), GTK_WIDGET(platform::web_view_of(*b)));

    ASSERT_TRUE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    window->ToolbtnBackClick();
    ASSERT_TRUE(run_until([&] { return b->LocationURL() == server.url("/page_a.html"); }))
        << "Back led to " << b->LocationURL();
}

TEST_F(AppTest, EnterInTheAddressBarGoes) {
    // The key press goes to whatever has the focus, so the window and then the entry must have it
    // before Return is sent.
    ASSERT_TRUE(xdo::focus(window->gobj()));
    widget<Gtk::Entry>("edURL")->set_text(server.url("/page_b.html"));
    widget<Gtk::Entry>("edURL")->grab_focus();
    xdo::key("Return");
    ASSERT_TRUE(run_until([&] {
        return main_browser()->LocationURL() == server.url("/page_b.html") &&
               !main_browser()->Busy();
    }));
}

// Characters with a meaning in a URL must be escaped, or the value of q would end early or change:
// a bare & starts another parameter, # starts the fragment and + can be read as a space. So "c#
// tips" becomes c%23%20tips.
TEST(SearchAddress, KeepsTheWordsAsTheQueryValue) {
    struct Case {
        const char* words;
        const char* expected;
    } cases[] = {
        {"", "http://h/search?ie=ISO-8859-1&hl=de&q="},
        {"zelvane", "http://h/search?ie=ISO-8859-1&hl=de&q=zelvane"},
        {"AT&T", "http://h/search?ie=ISO-8859-1&hl=de&q=AT%26T"},
        {"c# tips", "http://h/search?ie=ISO-8859-1&hl=de&q=c%23%20tips"},
        {"a=b+c", "http://h/search?ie=ISO-8859-1&hl=de&q=a%3Db%2Bc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchAddress("h", c.words), c.expected) << c.words;
}

TEST_F(AppTest, SearchSendsTheWordsToTheSearchHost) {
    write_settings("SearchHost=127.0.0.1:" + std::to_string(server.port()) + "\n");
    std::string query;
    // The handler stores the raw query in the local above, which is read once btnSearchClick has
    // returned, with no wait in between.
    server.route("/search", [&](const Request& r) {
        query = r.query;
        return Response{.body = "<title>Results</title>"};
    });
    window->AddToEventLog("kept");
    widget<Gtk::Entry>("edSearch")->set_text("AT&T #1");
    window->btnSearchClick();
    // Emptied before the first ASSERT, which on failure leaves the test at once and would skip
    // this.
    write_settings("");
    // Parsing undoes the percent escapes, so q can be compared with the words as typed. A query
    // that cannot be parsed gives null.
    g_autoptr(GHashTable) params =
        g_uri_parse_params(query.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
    ASSERT_NE(params, nullptr) << query;
    // A missing parameter makes the lookup return null, which EXPECT_STREQ reports as a mismatch.
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(params, "q")), "AT&T #1");
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(params, "hl")), "de");
    auto lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "kept"), 0)
        << "the main browser's before-navigate event clears the log";
}

TEST_F(AppTest, RefreshWithCtrlBypassesTheCache) {
    load(main_browser(), server.url("/page_a.html"));
    // Counts only requests for the page itself that carry exactly this Cache-Control value.
    auto reloads = [&](const char* header_value) {
        int n = 0;
        for (const Request& r : server.requests())
            if (r.path == "/page_a.html" && r.header("Cache-Control") == header_value)
                ++n;
        return n;
    };
    // Drops the request of the first load, so that a non-empty list below means the reload
    // arrived.
    server.clear_requests();
    window->ToolBtnRefreshClick();
    EXPECT_TRUE(widget<Gtk::ToolButton>("ToolBtnStop")->get_sensitive());
    // A count of zero proves something only after the reload has reached the server.
    ASSERT_TRUE(run_until([&] { return !server.requests().empty() && !main_browser()->Busy(); }));
    EXPECT_EQ(reloads("no-cache"), 0);

    server.clear_requests();
    ASSERT_TRUE(xdo::focus(window->gobj()));
    // The click handler takes no event, so the key must really be held down during the call. It is
    // released before the ASSERT, so a failure cannot leave it pressed.
    xdo::key_down("ctrl");
    window->ToolBtnRefreshClick();
    xdo::key_up("ctrl");
    ASSERT_TRUE(run_until([&] { return reloads("no-cache") == 1; }));
}

TEST_F(AppTest, NavigationButtonsNeedAnHtmlDocument) {
    load(main_browser(), server.url("/page_a.html"));
    // With page_a behind it in the history, Back would have somewhere to go, so an unchanged
    // address shows that the click was ignored.
    load(main_browser(), server.url("/data.xml"));
    server.clear_requests();
    window->ToolbtnBackClick();
    window->ToolBtnRefreshClick();
    window->ToolBtnStopClick();
    run_for(300ms); // time for a navigation or a request, which must not come
    EXPECT_EQ(main_browser()->LocationURL(), server.url("/data.xml"));
    EXPECT_TRUE(server.requests().empty());
    // Home works whatever the page.
    window->ToolBtnHomeClick();
    EXPECT_TRUE(run_until([&] { return home_loaded(); }));
}

TEST_F(AppTest, HomeWorksOnANeverNavigatedTab) {
    window->CreateBrowserTab("", "Empty");
    // Kept from before the click, so the wait below watches this same browser.
    auto empty = window->GetActiveBrowser();
    window->ToolBtnHomeClick();
    EXPECT_TRUE(run_until(
        [&] { return empty->LocationURL() == platform::kStartPageAddress && !empty->Busy(); }));
}

TEST_F(AppTest, HistoryAndFavoritesChoicesNavigateTheActiveTab) {
    window->HistoryURLSelected(nullptr, server.url("/page_a.html"));
    EXPECT_TRUE(
        run_until([&] { return main_browser()->LocationURL() == server.url("/page_a.html"); }));
    // Starts as soon as the address is page_a, without waiting for that load to finish.
    window->FavoritesURLSelected(nullptr, server.url("/page_b.html"));
    EXPECT_TRUE(
        run_until([&] { return main_browser()->LocationURL() == server.url("/page_b.html"); }));
}

} // namespace
} // namespace testing_support
