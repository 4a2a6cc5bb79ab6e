// The platform's own windows, opened by the command target: find, source, properties and
// Internet Options, used as a user uses them.

#include "support/browser_fixture.h"
#include "support/page_script.h"
#include "support/windows.h"

#include "base/settings.h"
#include "dialogs/dialog_commands.h"
#include "engine/command_target.h"
#include "engine/offline_mode.h"
#include "engine/web_view.h"
#include "engine/zones.h"
#include "places/history_store.h"

#include <gtk/gtk.h>

namespace testing_support {
namespace {

using platform::Json;

// Sends a command of the browser's own group through the document's command target, with empty
// input and the output ignored. A failed ASSERT here leaves only this helper and the test runs on,
// so callers check for the window themselves.
void exec_group(platform::WebBrowser& browser, unsigned id) {
    Json input;
    Json output;
    ASSERT_EQ(browser.Document()->query_command_target()->Exec(&platform::CGID_WebBrowser, id, 0,
                                                               input, output),
              platform::S_OK);
}

class WindowsTest : public BrowserTest {
protected:
    WindowsTest() { platform::register_dialog_commands(); }
    // Closes what a test left open, also after an ASSERT ended it early. This destructor runs
    // before that of BrowserTest, so the windows go while the fixture's browser is still there.
    ~WindowsTest() override {
        for (const char* title : {"Find", "Source of ", "Properties", "Internet Options"})
            close_windows_titled(title);
    }
};

TEST_F(WindowsTest, FindCountsAndHighlightsMatchesWithOrWithoutCase) {
    load(server.url("/find.html"));
    exec_group(*browser, platform::HTMLID_FIND);
    GtkWindow* find = wait_for_window("Find");
    ASSERT_NE(find, nullptr);
    exec_group(*browser, platform::HTMLID_FIND);
    EXPECT_EQ(windows_titled("Find").size(), 1u) << "one find window per page";

    GtkWidget* text = find_typed(GTK_WIDGET(find), "GtkEntry");
    GtkWidget* match_case = find_typed(GTK_WIDGET(find), "GtkCheckButton");
    GtkWidget* status = find_named(GTK_WIDGET(find), "FindStatus");
    ASSERT_TRUE(text && match_case && status);
    // The counts fit together: 2 lower-case matches and 1 capitalised one make the 3 found when
    // case is ignored.
    struct Case {
        const char* text;
        bool match_case;
        const char* status;
    } cases[] = {
        {"needle", false, "3 matches"},
        {"needle", true, "2 matches"},
        {"Needle", true, "1 match"},
        {"thread", false, "\"thread\" was not found"},
    };
    for (const Case& c : cases) {
        gtk_entry_set_text(GTK_ENTRY(text), c.text);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(match_case), c.match_case);
        gtk_widget_activate(text); // Enter: Find Next
        // The count arrives through the main loop. Neighbouring cases expect different texts, so
        // the status left by the case before cannot pass for the new one.
        EXPECT_TRUE(run_until([&] { return text_of(status) == c.status; }))
            << c.text << ": " << text_of(status);
    }
    // The last case found nothing, so a search with matches is needed again before the selection
    // can be checked.
    gtk_entry_set_text(GTK_ENTRY(text), "needle");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(match_case), false);
    gtk_widget_activate(text);
    ASSERT_TRUE(run_until([&] { return text_of(status) == "3 matches"; }));
    // page_eval gives strings back with their quotes, so these are part of the expected text. The
    // lower-case n shows which spelling was selected, as the search itself ignores case here.
    EXPECT_TRUE(run_until([&] {
        return page_eval(platform::web_view_of(*browser), "getSelection().toString()") ==
               "\"needle\"";
    })) << "the match is selected in the page";

    // The window goes with its page.
    browser->Close();
    EXPECT_TRUE(run_until([] { return windows_titled("Find").empty(); }));
}

// The bytes FE and FD are þ and ý in ISO-8859-1 but ş and ı in the Turkish ISO-8859-9. Finding
// Kuþadasý therefore shows that the window followed the page's label and did not guess the
// language.
TEST_F(WindowsTest, SourceIsTheDocumentsBytesDecodedAsTheDocumentWas) {
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        // Its label says iso-8859-1, so the Turkish letters read as Western ones.
        {"/turkish.html", "<p id=\"word\">Kuþadasý</p>"},
        {"/text.txt", "Plain text, not a web page.\n"},
    };
    for (const Case& c : cases) {
        load(server.url(c.path));
        exec_group(*browser, platform::HTMLID_VIEWSOURCE);
        // The title carries the full address, so a source window of another page cannot satisfy
        // this wait.
        GtkWindow* source = wait_for_window(std::string("Source of ") + server.url(c.path));
        ASSERT_NE(source, nullptr) << c.path;
        std::string text = text_of(find_named(GTK_WIDGET(source), "SourceText"));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        close_windows_titled("Source of ");
    }
}

TEST_F(WindowsTest, PropertiesOfAPageShowWhatTheServerSaid) {
    server.route("/dated.html", [](const Request&) {
        return Response{.body = "<title>Dated</title><p>1234567890</p>",
                        .headers = {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}}};
    });
    load(server.url("/dated.html"));
    // The title is awaited before the window opens, since the Title row is expected to hold it.
    ASSERT_TRUE(run_until([&] { return browser->LocationName() == "Dated"; }));
    // This one goes in through ExecWB with a standard command id, not through the command group as
    // the other windows do.
    browser->ExecWB(platform::OLECMDID_PROPERTIES, platform::OLECMDEXECOPT_PROMPTUSER);
    GtkWindow* properties = wait_for_window("Properties");
    ASSERT_NE(properties, nullptr);
    auto row = [&](const char* name) { return text_of(find_named(GTK_WIDGET(properties), name)); };
    EXPECT_EQ(row("Title"), "Dated");
    EXPECT_EQ(row("Address"), server.url("/dated.html"));
    EXPECT_EQ(row("Protocol"), "HyperText Transfer Protocol");
    EXPECT_NE(row("Type").find("text/html"), std::string::npos) << row("Type");
    // The title element takes 7 + 5 + 8 = 20 bytes and the paragraph 3 + 10 + 4 = 17, which makes
    // 37.
    EXPECT_EQ(row("Size"), "37 bytes");
    platform::ZONEATTRIBUTES zone;
    // The expected name comes from the zone functions themselves, so the check holds whatever the
    // zone is called.
    ASSERT_TRUE(platform::GetZoneAttributes(*platform::MapUrlToZone(server.url("/")), zone));
    EXPECT_EQ(row("Zone"), zone.szDisplayName);
    // Only the year is compared, because the date's form may vary. A day in October stays in 2015
    // in every time zone.
    EXPECT_NE(row("Modified").find("2015"), std::string::npos) << row("Modified");
}

TEST_F(WindowsTest, InternetOptionsWriteTheSettingsOnOkOnly) {
    // A copy: the settings it refers to change under the test.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const platform::Settings before = platform::settings();
    load(server.url("/hello.html"));
    auto open = [&] {
        exec_group(*browser, platform::HTMLID_OPTIONS);
        return wait_for_window("Internet Options");
    };
    GtkWindow* options = open();
    ASSERT_NE(options, nullptr);
    // Captures options by reference: once the window is opened again, the same helper searches the
    // new one.
    auto widget = [&](const char* name) { return find_named(GTK_WIDGET(options), name); };
    EXPECT_EQ(text_of(widget("HomePage")), before.home_page);

    // Cancel leaves everything as it was.
    gtk_entry_set_text(GTK_ENTRY(widget("HomePage")), "http://cancelled.example/");
    // Hiding the window without OptionsOK is what counts as cancelling here.
    gtk_widget_hide(GTK_WIDGET(options));
    run_pending();
    EXPECT_EQ(platform::settings().home_page, before.home_page);

    options = open();
    ASSERT_NE(options, nullptr);
    gtk_entry_set_text(GTK_ENTRY(widget("HomePage")), "http://home.example/");
    gtk_entry_set_text(GTK_ENTRY(widget("SearchHost")), "search.example");
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget("HistoryDays")), 7);
    // One site per line: the empty line is dropped and the spaces around intranet are trimmed, so
    // two entries are expected below. The -1 tells GTK that the text ends at its null.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget("TrustedSites"))),
                             "bank.example\n\n  intranet \n", -1);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("Offline")), TRUE);
    gtk_button_clicked(GTK_BUTTON(widget("OptionsOK")));
    run_pending();
    EXPECT_TRUE(windows_titled("Internet Options").empty());

    platform::reload_settings(); // what the file says
    // A reference, so these checks must come before the old settings are saved again.
    const platform::Settings& after = platform::settings();
    EXPECT_EQ(after.home_page, "http://home.example/");
    EXPECT_EQ(after.search_host, "search.example");
    EXPECT_EQ(after.history_days, 7);
    EXPECT_EQ(after.trusted_sites, (std::vector<std::string>{"bank.example", "intranet"}));
    EXPECT_TRUE(after.offline);
    EXPECT_TRUE(platform::is_offline());
    // Offline mode and the settings outlive this test, so both are put back for the next ones. The
    // checks after the OK click are all EXPECT, so a failing one still gets here.
    platform::set_offline(false);
    platform::save_settings(before);
}

TEST_F(WindowsTest, InternetOptionsClearTheHistory) {
    load(server.url("/hello.html"));
    // Added by hand, so that there is a visit to clear whether or not the page load recorded one.
    platform::history_store().AddVisit("http://kept.example/", "Kept", platform::history_now());
    const auto all = [] {
        // The range ends one past the present, so a visit stamped at this very moment lies inside
        // it.
        return platform::history_store().AnyVisit(0, platform::history_now() + 1);
    };
    ASSERT_TRUE(all());
    exec_group(*browser, platform::HTMLID_OPTIONS);
    GtkWindow* options = wait_for_window("Internet Options");
    ASSERT_NE(options, nullptr);
    gtk_button_clicked(GTK_BUTTON(find_named(GTK_WIDGET(options), "ClearHistory")));
    // Checked without running the main loop: the history must be empty by the time the click
    // returns.
    EXPECT_FALSE(all());
    EXPECT_EQ(text_of(find_named(GTK_WIDGET(options), "OptionsStatus")),
              "The history was cleared.");
}

TEST_F(WindowsTest, InternetOptionsDeleteTheCookies) {
    server.route("/cookie.html", [](const Request&) {
        return Response{.body = "<title>Cookie</title>", .headers = {{"Set-Cookie", "kept=1"}}};
    });
    load(server.url("/cookie.html"));
    // Proves that the cookie was set; without this, finding none at the end would mean nothing.
    ASSERT_EQ(page_eval(platform::web_view_of(*browser), "document.cookie"), "\"kept=1\"");
    exec_group(*browser, platform::HTMLID_OPTIONS);
    GtkWindow* options = wait_for_window("Internet Options");
    ASSERT_NE(options, nullptr);
    gtk_button_clicked(GTK_BUTTON(find_named(GTK_WIDGET(options), "DeleteCookies")));
    GtkWidget* status = find_named(GTK_WIDGET(options), "OptionsStatus");
    // Unlike the history, the cookies are deleted asynchronously, so the status is awaited before
    // the next page loads.
    EXPECT_TRUE(run_until([&] { return text_of(status) == "The cookies were deleted."; }));
    // Another page of the same server, in the same folder, would still see the cookie if it were
    // there. The expected value is an empty string in its quotes.
    load(server.url("/hello.html"));
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.cookie"), "\"\"");
}

} // namespace
} // namespace testing_support
