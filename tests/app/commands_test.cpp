// The command handlers of the main window acting on the active tab: which documents take which
// commands, Save As while loading, the print outcomes, properties, scrolling.

#include "app_fixture.h"
#include "support/page_script.h"
#include "support/windows.h"
#include "support/xdo.h"
#include "world_eval.h"

#include "dialogs/print_operation.h"
#include "engine/web_view.h"

#include <gtkmm/clipboard.h>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using Outcome = platform::PrintOperation::Outcome;

// Stands in for WebKit's print operation and GTK's print dialog.
class FakePrint : public platform::PrintOperation {
public:
    // Keeps the address of the test's own pointer, so that variable has to outlive the operation
    // made here.
    FakePrint(Outcome outcome, GtkWindow** parent) : outcome_(outcome), parent_(parent) {}
    // Opens nothing and returns at once: the parent window goes out through the test's pointer,
    // and the outcome chosen beforehand comes back as if the user had answered.
    Outcome run_dialog(GtkWindow* parent) override {
        *parent_ = parent;
        return outcome_;
    }

private:
    Outcome outcome_;
    GtkWindow** parent_;
};

// Adds to the shared window fixture what these tests leave behind or ask for: the print factory
// and the windows opened are cleared afterwards, and page() reads the page's state.
class CommandsTest : public AppTest {
protected:
    // Runs after the test's body and before AppTest destroys the main window. The factory has to
    // go because its lambda refers to locals of the finished test.
    ~CommandsTest() override {
        platform::set_print_operation_factory(nullptr);
        for (const char* title : {"Find", "Source of ", "Internet Options", "Properties",
                                  "hello.html Properties", "Print Preview"})
            close_windows_titled(title);
    }
    // Looks the browser up at each call and returns the script's value as text, so numbers are
    // compared as strings such as "0".
    std::string page(const std::string& script) {
        return page_eval(platform::web_view_of(*main_browser()), script);
    }
};

TEST_F(CommandsTest, ADocumentThatIsNotHtmlTakesOnlyTheClipboardAndGroupCommands) {
    std::string text = "<?xml version=\"1.0\"?><lines>";
    for (int line = 0; line < 500; ++line)
        text += "<line>line " + std::to_string(line) + "</line>\n";
    text += "</lines>";
    server.route("/long.xml", [&](const Request&) {
        return Response{.content_type = "application/xml", .body = text};
    });
    load(main_browser(), server.url("/long.xml"));
    int prints = 0;
    GtkWindow* parent = nullptr;
    // Counts the operations asked for rather than the dialogs run: a count of 0 means the command
    // stopped before it made one.
    platform::set_print_operation_factory([&](WebKitWebView*) {
        ++prints;
        return std::make_unique<FakePrint>(Outcome::Printed, &parent);
    });
    // Cancels a dialog should one come, so that a wrong result is counted and does not leave the
    // test waiting for an answer.
    DialogResponder dialogs("GtkDialog", [](GtkWindow* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });

    window->SaveAs1Click();
    window->Print1Click();
    window->PrintPreview1Click();
    window->PageSetup1Click();
    window->Properties1Click();
    window->SpeedButtonScrollBottomClick();
    run_for(300ms); // time for dialogs and windows, which must not come
    EXPECT_EQ(dialogs.seen(), 0) << "no file chooser, no page setup";
    EXPECT_EQ(prints, 0);
    for (const char* title : {"Print Preview", "Properties"})
        EXPECT_TRUE(windows_titled(title).empty()) << title;
    EXPECT_EQ(page("scrollY"), "0");

    auto clipboard = Gtk::Clipboard::get();
    // A known text first, so that what is found afterwards can only come from the Copy below.
    clipboard->set_text("before");
    window->SelectAll1Click();
    window->Copy1Click();
    // The copied text may arrive after Copy1Click has returned, so the clipboard is polled.
    EXPECT_TRUE(run_until([&] {
        std::string copied = clipboard->wait_for_text();
        return copied.find("line 0") != std::string::npos &&
               copied.find("line 499") != std::string::npos;
    })) << clipboard->wait_for_text().substr(0, 40);
    window->Search1Click();
    EXPECT_NE(wait_for_window("Find"), nullptr);
    window->ViewSource1Click();
    EXPECT_NE(wait_for_window("Source of " + server.url("/long.xml")), nullptr);
    window->InternetOptions1Click();
    EXPECT_NE(wait_for_window("Internet Options"), nullptr);
}

TEST_F(CommandsTest, SaveAsWhileThePageLoadsDoesNothing) {
    // The delay keeps the browser busy for 1.5 seconds, well beyond the 200 ms in which a file
    // chooser is watched for.
    server.route("/slow.html", [](const Request&) {
        return Response{.body = "<title>Slow</title>", .delay = 1500ms};
    });
    // With a finished page in the tab first, it is the load under way that Save As meets, not an
    // empty tab.
    load(main_browser(), server.url("/hello.html"));
    DialogResponder chooser("GtkFileChooserDialog", [](GtkWindow* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    // Not load(), which would return only once the slow page was complete.
    main_browser()->Navigate(server.url("/slow.html"));
    ASSERT_TRUE(run_until([&] { return main_browser()->Busy(); }));
    window->SaveAs1Click();
    run_for(200ms); // time for a file chooser, which must not come
    EXPECT_EQ(chooser.seen(), 0);

    wbfuncs::WaitForBrowser(main_browser());
    ASSERT_TRUE(run_until([&] { return !main_browser()->Busy(); }));
    window->SaveAs1Click();
    // Counted right after the click with no wait between: the chooser has been answered by the
    // time SaveAs1Click returns.
    EXPECT_EQ(chooser.seen(), 1) << "once loaded, Save As asks where to save";
}

TEST_F(CommandsTest, PrintTellsTheUserWhenCancelledOrFailed) {
    load(main_browser(), server.url("/hello.html"));
    struct Case {
        Outcome outcome;
        std::vector<std::string> messages;
    } cases[] = {
        {Outcome::Printed, {}},
        {Outcome::Cancelled, {"Canceled by User"}},
        {Outcome::Failed, {"Error While Printing"}},
    };
    for (const Case& c : cases) {
        // Null again for each case, so a pointer left by the case before cannot satisfy the check
        // of the parent.
        GtkWindow* parent = nullptr;
        platform::set_print_operation_factory(
            [&](WebKitWebView*) { return std::make_unique<FakePrint>(c.outcome, &parent); });
        // The recorder only appends. Without this, "Canceled by User" would still be there when
        // the failed case is compared.
        messages.clear();
        window->Print1Click();
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(parent, window->gobj()) << "the print dialog belongs to the main window";
    }

    // A tab without a document prints nothing.
    int prints = 0;
    platform::set_print_operation_factory([&](WebKitWebView*) {
        ++prints;
        return std::unique_ptr<platform::PrintOperation>();
    });
    window->CreateBrowserTab("", "Nothing");
    window->Print1Click();
    EXPECT_EQ(prints, 0);
}

TEST_F(CommandsTest, PropertiesOfALocalFileAreTheFilesAndOfAnyOtherPageThePages) {
    const std::string fixture = ZELVANE_FIXTURES_DIR "/hello.html";
    // A web page may take the path of an existing file as its title.
    server.route("/path-title.html", [&](const Request&) {
        return Response{.body = "<title>" + fixture + "</title>"};
    });
    // The first and third cases have the same title and differ in address: a title that looks like
    // a path must not be enough to get the file's window.
    struct Case {
        std::string url;
        std::string title;
        const char* window;
    } cases[] = {
        {"file://" + fixture, fixture, "hello.html Properties"},
        {server.url("/hello.html"), "Hello", "Properties"},
        {server.url("/path-title.html"), fixture, "Properties"},
    };
    for (const Case& c : cases) {
        load(main_browser(), c.url);
        // The title can arrive after the load has ended. For the local file the name expected is
        // its path, while the same page from the server is called "Hello".
        ASSERT_TRUE(run_until([&] { return main_browser()->LocationName() == c.title; }));
        window->Properties1Click();
        GtkWindow* shown = wait_for_window(c.window);
        ASSERT_NE(shown, nullptr) << c.url;
        EXPECT_STREQ(gtk_window_get_title(shown), c.window) << c.url;
        // The second and third cases wait for the same title, so a window left open would be taken
        // for the next case's.
        close_windows_titled(c.window);
    }
}

TEST_F(CommandsTest, ScrollButtonsGoToTheTopAndTheVeryBottom) {
    load(main_browser(), server.url("/tall.html"));
    WebKitWebView* view = platform::web_view_of(*main_browser());
    // Records the arguments of each scrollTo call and still scrolls. The original is bound to
    // window because it is called on its own; the closing 0 makes the script's value a plain
    // number instead of a function.
    world_eval(view, "globalThis.asked = []; const scroll = window.scrollTo.bind(window);"
                     "window.scrollTo = (x, y) => { asked.push([x, y]); scroll(x, y); }; 0");
    window->SpeedButtonScrollBottomClick();
    // 2147483647 is the largest 32-bit signed integer; the engine limits the scroll to the end of
    // the page.
    EXPECT_EQ(world_eval(view, "asked"), "[[0,2147483647]]") << "not the page's height";
    EXPECT_TRUE(run_until([&] {
        return page("scrollY") == page("document.documentElement.scrollHeight - innerHeight");
    }));
    // On a page that fits the window both sides of the check above would be 0, and it would pass
    // without any scrolling.
    EXPECT_NE(page("scrollY"), "0");
    window->SpeedButtonScrollTopClick();
    EXPECT_TRUE(run_until([&] { return page("scrollY") == "0"; }));
    EXPECT_EQ(world_eval(view, "asked"), "[[0,2147483647],[0,0]]");
}

// The shown tooltip windows' texts.
std::vector<std::string> shown_tooltips() {
    std::vector<std::string> texts;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* w = toplevels; w; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        // A tooltip's window can stay among the toplevels while hidden, so only visible ones
        // count.
        if (gtk_widget_get_visible(widget) &&
            gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP)
            if (GtkWidget* label = find_typed(widget, "GtkLabel"))
                texts.push_back(text_of(label));
    }
    // Frees the list alone: the windows in it belong to GTK.
    g_list_free(toplevels);
    return texts;
}

TEST_F(CommandsTest, EventLogLineCutAtTheEdgeShowsWholeInItsTooltip) {
    // The log's page of the side panel, shown.
    for (Gtk::Widget* child = widget<Gtk::TreeView>("lvEventLog"); child->get_parent();
         child = child->get_parent())
        if (auto* pages = dynamic_cast<Gtk::Notebook*>(child->get_parent()))
            pages->set_current_page(pages->page_num(*child));
    // Empties the log so that the two lines added below are rows 0 and 1, the paths used for the
    // cell areas.
    event_log().clear();
    const std::string long_line = "OnDocumentComplete " + server.url("/page_a.html") +
                                  "?first=1&second=" + std::string(300, 'x');
    window->AddToEventLog("OnDownloadBegin");
    window->AddToEventLog(long_line);
    // A widget not yet laid out has a width of 1, and its cell areas would mean nothing.
    ASSERT_TRUE(
        run_until([&] { return widget<Gtk::TreeView>("lvEventLog")->get_allocated_width() > 1; }));
    Gdk::Rectangle first;
    Gdk::Rectangle second;
    widget<Gtk::TreeView>("lvEventLog")
        ->get_cell_area(Gtk::TreePath("0"), *widget<Gtk::TreeView>("lvEventLog")->get_column(0),
                        first);
    widget<Gtk::TreeView>("lvEventLog")
        ->get_cell_area(Gtk::TreePath("1"), *widget<Gtk::TreeView>("lvEventLog")->get_column(0),
                        second);
    // GTK gives a height of 0 for a row that is not displayed, and the pointer would then miss the
    // line.
    ASSERT_GT(second.get_height(), 0);
    // Cell areas are in the list's bin window: its header is hidden, so they are the widget's.
    GtkWidget* list = GTK_WIDGET(widget<Gtk::TreeView>("lvEventLog")->gobj());
    // 20 pixels in from the left and halfway down the row, which keeps the pointer clear of the
    // neighbouring line.
    xdo::move(list, second.get_x() + 20, second.get_y() + second.get_height() / 2);
    // Compares the whole list: exactly one tooltip, with the text uncut to its last x.
    EXPECT_TRUE(run_until([&] { return shown_tooltips() == std::vector<std::string>{long_line}; }))
        << "tooltips: " << shown_tooltips().size();

    // A line that shows whole needs no tooltip.
    xdo::move(list, first.get_x() + 20, first.get_y() + first.get_height() / 2);
    // Longer than a tooltip takes to show: time for one, which must not come.
    run_for(std::chrono::milliseconds(1500));
    // The message is built only when the check fails, so front() is not reached while the list is
    // empty.
    EXPECT_TRUE(shown_tooltips().empty()) << shown_tooltips().front();
}

} // namespace
} // namespace testing_support
