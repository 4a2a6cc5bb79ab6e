// The window following the browsers' events: the event log, caption, progress, buttons.

#include "app_fixture.h"
#include "engine/web_view.h"
#include "support/page_script.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Drives the main window with pages from a test server and checks what it shows for browser
// events: log lines, address bar, caption, progress and toolbar buttons. Some tests load a page or
// click a link in it, wait with run_until for the state or log line they expect, and then check;
// others call a window handler directly with made-up values. Tests that compare the log take one
// snapshot after the wait, so that their checks see the same list. The fixture adds a page with
// three frames, one of them from a second server.
class EventsTest : public AppTest {
protected:
    // The route builds its body at request time, when other.url can already be asked for. The
    // third frame has no name on purpose: it must be logged as Frame "" loaded.
    EventsTest() : other(ZELVANE_FIXTURES_DIR) {
        server.route("/frames.html", [this](const Request&) {
            return Response{.body = "<!DOCTYPE html><title>Frames</title>"
                                    "<iframe name=\"left\" src=\"/frame_left.html\"></iframe>"
                                    "<iframe name=\"right\" src=\"" +
                                    other.url("/page_b.html") +
                                    "\"></iframe><iframe src=\"/page_c.html\"></iframe>"};
        });
    }
    TestServer other; // a second origin
};

TEST_F(EventsTest, FramesGetOneLineEachAndTheTopDocumentOne) {
    widget<Gtk::Entry>("edURL")->set_text(server.url("/frames.html"));
    window->btnGoClick();
    // Frames load in no fixed order, so the wait counts the lines and does not look for a
    // particular one.
    ASSERT_TRUE(run_until([&] {
        auto l = log_lines();
        return std::count_if(l.begin(), l.end(),
                             [](const std::string& s) { return s.starts_with("Frame "); }) == 3;
    }));
    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    // The first line must belong to this navigation, so nothing logged before GO may still be
    // there.
    EXPECT_EQ(lines.front(), "OnBeforeNavigate2 " + server.url("/frames.html"));
    // An exact count of one catches a frame logged twice, and a frame that adds an OnDownloadBegin
    // of its own.
    for (const char* line : {"Frame \"left\" loaded", "Frame \"right\" loaded", "Frame \"\" loaded",
                             "OnDownloadBegin"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    // The whole line is compared, address included, so only the top document's completion counts
    // here.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "OnDocumentComplete " + server.url("/frames.html")),
        1);
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel0")->get_text(), "");
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolBtnStop")->get_sensitive());
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), server.url("/frames.html"));
}

// Past the browser's bound on a page's frame loads, the log says that it stops logging them,
// once, right after the last one.
TEST_F(EventsTest, FrameLinesStopWithALineThatSaysSo) {
    // Frames f0 to f4 exceed the bound of three set below by two, so a log without the bound would
    // show five frame lines.
    server.route("/five.html", [](const Request&) {
        std::string body = "<!DOCTYPE html><body>";
        for (int i = 0; i < 5; ++i)
            body += "<iframe name=\"f" + std::to_string(i) + "\" src=\"/page_c.html\"></iframe>";
        return Response{.body = body};
    });
    // Lowered before the navigation, since the bound has to hold while the frames of this page
    // load.
    main_browser()->frame_loads_reported = 3;
    widget<Gtk::Entry>("edURL")->set_text(server.url("/five.html"));
    window->btnGoClick();
    // Waiting for the document's completion as well gives the frames past the bound time to load;
    // a line wrongly written for one of them would then be in the snapshot.
    ASSERT_TRUE(run_until([&] {
        auto l = log_lines();
        return std::count(l.begin(), l.end(), kFrameLoadsNotLogged) == 1 &&
               std::count(l.begin(), l.end(), "OnDocumentComplete " + server.url("/five.html"));
    }));
    auto lines = log_lines();
    auto notice = std::find(lines.begin(), lines.end(), kFrameLoadsNotLogged);
    // The notice splits the log in two: three frame lines before it, none after it.
    EXPECT_EQ(std::count_if(lines.begin(), notice,
                            [](const std::string& s) { return s.starts_with("Frame \""); }),
              3);
    EXPECT_EQ(std::count_if(notice, lines.end(),
                            [](const std::string& s) { return s.starts_with("Frame \""); }),
              0);
    // Stops the test before notice - 1 could step in front of the first line.
    ASSERT_NE(notice, lines.begin());
    EXPECT_TRUE((notice - 1)->starts_with("Frame \""));
}

TEST_F(EventsTest, FollowingALinkInTheFirstTabStartsTheLogAfresh) {
    load(main_browser(), server.url("/page_a.html"));
    window->AddToEventLog("earlier");
    // The click is made by the page itself, so the navigation does not start from the address bar
    // or GO.
    page_start(platform::web_view_of(*main_browser()), "document.getElementById('next').click()");
    // The log may be empty while the navigation starts it afresh, and back() on an empty vector is
    // undefined, hence the check first.
    ASSERT_TRUE(run_until([&] {
        auto l = log_lines();
        return !l.empty() && l.back() == "OnDocumentComplete " + server.url("/page_b.html");
    }));
    auto lines = log_lines();
    EXPECT_EQ(lines.front(), "OnBeforeNavigate2 " + server.url("/page_b.html"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "earlier"), 0);
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), server.url("/page_b.html"));
}

TEST_F(EventsTest, FollowingALinkInANewTabOnlyAppends) {
    window->CreateBrowserTab(server.url("/page_a.html"), "Second");
    auto second = window->GetActiveBrowser();
    // A marker that no page address can equal: if the navigation updates the bar, the marker is
    // gone.
    widget<Gtk::Entry>("edURL")->set_text("typed");
    // Clearing and then adding one known line lets the test compare the entire log below.
    event_log().clear();
    window->AddToEventLog("earlier");
    page_start(platform::web_view_of(*second), "document.getElementById('next').click()");
    ASSERT_TRUE(run_until([&] {
        auto l = log_lines();
        return l.back() == "OnDocumentComplete " + server.url("/page_b.html");
    }));
    auto lines = log_lines();
    // Equality of the whole list also proves that no OnBeforeNavigate2 line is written in a new
    // tab, unlike in the first one.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"earlier", "OnDownloadBegin",
                                        "OnDocumentComplete " + server.url("/page_b.html")}));
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), "typed")
        << "no address update inside a new tab";
    // The new tab is already active, so the test leaves it and returns to make the switch put the
    // tab's address in the bar.
    user_switch_to(0);
    user_switch_to(1);
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), server.url("/page_b.html"));
}

TEST_F(EventsTest, ATitleInABackgroundTabChangesTheCaption) {
    window->CreateBrowserTab(server.url("/page_a.html"), "Background");
    auto background = window->GetActiveBrowser();
    user_switch_to(0);
    // Records the caption before the script runs, so that the change below can be put down to the
    // background page's title.
    EXPECT_EQ(window->get_title(), "Zelvane");
    page_start(platform::web_view_of(*background), "document.title = 'Changed behind'");
    ASSERT_TRUE(run_until([&] { return window->get_title() == "Zelvane - Changed behind"; }));
    EXPECT_EQ(background->PageTitle, "Changed behind");
    user_switch_to(1);
    EXPECT_EQ(window->get_title(), "Changed behind") << "a tab switch shows the title alone";
}

TEST_F(EventsTest, ProgressShowsThePercentage) {
    auto& b = *main_browser();
    // 50 of 200 is a fraction of 0.25, shown as 25 %.
    window->WebBrowser1ProgressChange(b, 50, 200);
    EXPECT_DOUBLE_EQ(widget<Gtk::ProgressBar>("ProgressBar1")->get_fraction(), 0.25);
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel0")->get_text(), "25 % loaded...");
    // A maximum of 0 gives no fraction to compute; bar and text must keep the 25 % from the call
    // before.
    window->WebBrowser1ProgressChange(b, 7, 0);
    EXPECT_DOUBLE_EQ(widget<Gtk::ProgressBar>("ProgressBar1")->get_fraction(), 0.25);
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel0")->get_text(), "25 % loaded...");
}

TEST_F(EventsTest, BackAndForwardFollowTheCommandState) {
    // Loading a page after the home page leaves an entry to go back to, which is what enables
    // Back.
    load(main_browser(), server.url("/page_a.html"));
    EXPECT_TRUE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    EXPECT_TRUE(main_browser()->CanGoBack);
    main_browser()->GoBack();
    // The history step finishes later, so the button is waited for and CanGoForward is read only
    // after that.
    ASSERT_TRUE(
        run_until([&] { return widget<Gtk::ToolButton>("ToolBtnForward")->get_sensitive(); }));
    EXPECT_TRUE(main_browser()->CanGoForward);
    // A new tab starts with neither; switching to it shows its own state.
    window->CreateBrowserTab("", "Empty");
    // The first tab has Forward enabled at this point. Passing through it shows that the buttons
    // take the empty tab's state on the switch and do not keep the first tab's.
    user_switch_to(0);
    user_switch_to(1);
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolBtnForward")->get_sensitive());
}

// A new tab's page tells its own state: no Back, and its address for a caption when it has no
// title.
TEST_F(EventsTest, ANewTabShowsItsOwnBackStateAndCaption) {
    load(main_browser(), server.url("/page_a.html"));
    // Back must be on beforehand, otherwise finding it off after the new tab opens would prove
    // nothing.
    ASSERT_TRUE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    ASSERT_EQ(window->get_title(), "Zelvane - Page A");
    window->CreateBrowserTab(server.url("/text.txt"), "Text");
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolBtnForward")->get_sensitive());
    // A plain text file carries no title, so its address stands in for one, both in the caption
    // and in PageTitle.
    EXPECT_TRUE(run_until([&] {
        return window->get_title() == "Zelvane - " + server.url("/text.txt");
    })) << window->get_title();
    EXPECT_EQ(window->GetActiveBrowser()->PageTitle, server.url("/text.txt"));
}

TEST_F(EventsTest, StatusTextShowsTheLinkUnderTheMouse) {
    auto& b = *main_browser();
    // The handler is called directly, without moving the pointer. The link goes to StatusPanel1,
    // while the loading percentage uses StatusPanel0.
    window->WebBrowser1StatusTextChange(b, "http://example.org/link");
    EXPECT_EQ(widget<Gtk::Label>("StatusPanel1")->get_text(), "http://example.org/link");
}

TEST_F(EventsTest, PageOptionsAreReappliedToTheActivePageAfterAnyDownload) {
    load(main_browser(), server.url("/page_a.html"));
    window->CreateBrowserTab("", "Other");
    auto other_tab = window->GetActiveBrowser();
    user_switch_to(0);
    widget<Gtk::CheckButton>("chkNoScrollBars")->set_active(true);
    widget<Gtk::CheckButton>("chk3DBorderStyle")->set_active(true);
    // The load happens in the background tab, yet the options must land on the page of the first
    // tab, which is the active one.
    load(other_tab, server.url("/page_b.html"));
    WebKitWebView* active = platform::web_view_of(*main_browser());
    // page_eval answers with JSON text, so a string keeps its quotes: hidden arrives as "hidden",
    // and an unset style as "".
    EXPECT_EQ(page_eval(active, "document.body.style.overflow"), "\"hidden\"");
    EXPECT_EQ(page_eval(active, "document.body.style.borderStyle"), "\"none\"");
    // The page that was just loaded stays untouched, because it is not in the active tab.
    EXPECT_EQ(page_eval(platform::web_view_of(*other_tab), "document.body.style.overflow"), "\"\"");
}

} // namespace
} // namespace testing_support
