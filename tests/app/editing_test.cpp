// Editing from the window: View > "Design Mode (beta)" and the Add HTML dialog of the Extras menu,
// used as a user uses them.

#include "app_fixture.h"
#include "support/page_script.h"
#include "support/windows.h"

#include "base/main_loop.h"
#include "engine/web_view.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

class EditingTest : public AppTest {
protected:
    std::string page(const TfrmMyBrowser::BrowserPtr& browser, const std::string& script) {
        return page_eval(platform::web_view_of(*browser), script);
    }
    // What a page shows: its address, title and body.
    std::string shown(const TfrmMyBrowser::BrowserPtr& browser) {
        return page(browser, "[location.href, document.title, document.body ? "
                             "document.body.innerHTML : null]");
    }
    Gtk::CheckMenuItem& design_mode() { return *widget<Gtk::CheckMenuItem>("DesignMode1"); }

    struct DialogSeen {
        std::string memo;
        bool modal = false;
        bool over_main_window = false;
        std::string default_button;
    };
    // Opens "Add HTML..." from the Extras menu; once the dialog shows, types the text (when one
    // is given) into it and clicks the named button.
    DialogSeen add_html(const char* button, const std::optional<std::string>& text) {
        DialogSeen seen;
        DialogResponder user("GtkDialog", [&](GtkWindow* dialog) {
            if (std::string_view(gtk_window_get_title(dialog)) != "Add HTML")
                return;
            GtkWidget* memo = find_named(GTK_WIDGET(dialog), "Memo1");
            seen.memo = text_of(memo);
            seen.modal = gtk_window_get_modal(dialog);
            seen.over_main_window = gtk_window_get_transient_for(dialog) == window->gobj();
            if (GtkWidget* chosen = gtk_window_get_default_widget(dialog))
                seen.default_button = gtk_widget_get_name(chosen);
            if (text)
                gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo)),
                                         text->c_str(), -1);
            gtk_button_clicked(GTK_BUTTON(find_named(GTK_WIDGET(dialog), button)));
        });
        widget<Gtk::MenuItem>("AddHTML1")->activate();
        EXPECT_EQ(user.seen(), 1);
        EXPECT_TRUE(windows_titled("Add HTML").empty()) << "the dialog closes";
        return seen;
    }
};

// Each click turns the page's own mode, and the mark follows: also for a page that turned
// editing on itself, which the engine reports in lower case.
TEST_F(EditingTest, DesignModeTurnsThePageOnAndOffWithTheMark) {
    struct Case {
        const char* what;
        const char* page_sets;
        bool starts_on;
    } cases[] = {
        {"a page being browsed", "", false},
        {"a page that turned editing on itself", "document.designMode = 'on'", true},
    };
    for (const Case& c : cases) {
        load(main_browser(), server.url("/editing.html"));
        if (*c.page_sets)
            page(main_browser(), c.page_sets);
        bool on = c.starts_on;
        for (int click = 1; click <= 4; ++click) {
            design_mode().activate();
            on = !on;
            EXPECT_EQ(page(main_browser(), "document.designMode"), on ? "\"on\"" : "\"off\"")
                << c.what << ", click " << click;
            EXPECT_EQ(design_mode().get_active(), on) << c.what << ", click " << click;
        }
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Without an HTML document the mark still turns; a document of another kind says so.
TEST_F(EditingTest, DesignModeWithoutAnHtmlDocument) {
    struct Case {
        const char* what;
        std::string address;
        std::vector<std::string> messages;
    } cases[] = {
        {"a tab that never loaded", "", {}},
        {"an XML document",
         server.url("/data.xml"),
         {"Interface not supported: the document shown is not an HTML page (it is "
          "application/xml), and only an HTML page can be read or changed this way. View > "
          "Source Code shows what it holds."}},
    };
    for (const Case& c : cases) {
        window->CreateBrowserTab(c.address, "Other");
        messages.clear();
        bool mark = design_mode().get_active();
        design_mode().activate();
        EXPECT_EQ(design_mode().get_active(), !mark) << c.what;
        EXPECT_EQ(messages, c.messages) << c.what;
    }
}

// The Design page's options are there with their hints.
TEST_F(EditingTest, DesignOptionsShowTheirHints) {
    struct Case {
        const char* id;
        const char* label;
        const char* hint;
    } cases[] = {
        {"chkLiveResize", "Live Resize",
         "Causes the MSHTML Editor to update an element's appearance continuously during a "
         "resizing or moving operation, rather than updating only at the completion of the move "
         "or resize."},
        {"chkMultipleSelection", "Multiple Selection",
         "Allows for the selection of more than one site selectable element at a time when the "
         "user holds down the SHIFT or CTRL keys"},
    };
    for (const Case& c : cases) {
        auto* box = widget<Gtk::CheckButton>(c.id);
        EXPECT_EQ(box->get_label(), c.label);
        EXPECT_EQ(box->get_tooltip_text(), c.hint);
        EXPECT_TRUE(box->get_sensitive()) << c.id;
    }
}

// With two tabs, Add appends to the first tab's page and Load replaces the active one; Cancel
// changes nothing. The text keeps every character.
TEST_F(EditingTest, AddHtmlGoesToTheFirstTabAndLoadToTheActiveOne) {
    const std::string first_address = server.url("/page_a.html");
    const std::string second_address = server.url("/page_b.html");
    struct Case {
        const char* button;
        std::string text;
        // What the first and the second tab show afterwards, from what they showed before.
        std::function<std::string(const std::string&)> first;
        std::function<std::string(const std::string&)> second;
    } cases[] = {
        {"Button2", "<p id=\"added\">Добавлено — 追加 ελληνικά</p>",
         [&](const std::string&) {
             return "[\"" + first_address +
                    "\",\"Page A\",\"<p id=\\\"text\\\">This is page A.</p><a id=\\\"next\\\" "
                    "href=\\\"page_b.html\\\">next</a>\\n<p id=\\\"added\\\">Добавлено — 追加 "
                    "ελληνικά</p>\"]";
         },
         [](const std::string& before) { return before; }},
        {"Button3", "<title>Загружено</title>\n<pre>one\ntwo</pre>\n<p>日本語</p>",
         [](const std::string& before) { return before; },
         [](const std::string&) {
             return "[\"about:blank\",\"Загружено\",\"<pre>one\\ntwo</pre>\\n<p>日本語</p>\\n\"]";
         }},
        {"Button1", "<p>never</p>", [](const std::string& before) { return before; },
         [](const std::string& before) { return before; }},
    };
    window->CreateBrowserTab(second_address, "Second");
    auto second = window->GetActiveBrowser();
    ASSERT_EQ(active_index(), 1);
    for (const Case& c : cases) {
        load(main_browser(), first_address);
        load(second, second_address);
        const std::string first_before = shown(main_browser());
        const std::string second_before = shown(second);

        DialogSeen seen = add_html(c.button, c.text);
        EXPECT_EQ(seen.memo, "<html><h1>Hello World!</h1></html>\n") << c.button;
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.over_main_window);
        EXPECT_EQ(seen.default_button, "Button1") << "Cancel is the default button";

        // The new document's title and body come as it is parsed.
        ASSERT_TRUE(run_until([&] { return shown(second) == c.second(second_before); }))
            << c.button << ": " << shown(second);
        EXPECT_EQ(shown(main_browser()), c.first(first_before)) << c.button;
        EXPECT_EQ(second->LocationURL(),
                  std::string(c.button) == "Button3" ? "about:blank" : second_address);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A page made of frames has no body to add to: Add says so instead of dropping the text.
TEST_F(EditingTest, AddOntoAPageOfFramesSaysWhyNothingWasAdded) {
    server.route("/frameset.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><html><frameset cols=\"50%,50%\">"
                                "<frame src=\"/page_a.html\"><frame></frameset></html>"};
    });
    load(main_browser(), server.url("/frameset.html"));
    const std::string before = page(main_browser(), "document.documentElement.outerHTML");
    add_html("Button2", "<p id=\"added\">added</p>");
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "The HTML was not added: the first tab's page is made of frames, and such a "
                  "page has no body to add it to. Open a page with a body in the first tab, or "
                  "use \"Load HTML Code\" to make the HTML a page of its own."});
    EXPECT_EQ(page(main_browser(), "document.documentElement.outerHTML"), before);
}

// The tab closed, or the program left, while Load waits for the blank document: the wait ends,
// nothing is written, nothing is told.
TEST_F(EditingTest, LoadEndsQuietlyWhenItsTabOrTheProgramGoes) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"the tab is closed", [&] { window->CloseTab1Click(); }},
        {"the program exits", [&] { window->Exit1Click(); }},
    };
    for (const Case& c : cases) {
        if (!window) {
            window = TfrmMyBrowser::Create();
            window->show();
            ASSERT_TRUE(run_until([&] { return home_loaded(); })) << c.what;
        }
        window->CreateBrowserTab(server.url("/page_b.html"), "Second");
        auto second = window->GetActiveBrowser();
        bool happened = false;
        second->BeforeNavigate2.connect([&](platform::WebBrowser&, const platform::Dispatch&,
                                            const std::string& url, long, const std::string&,
                                            const platform::RequestExtras&, bool&) {
            if (url == "about:blank" && !happened) {
                happened = true;
                c.meanwhile();
            }
        });
        messages.clear();
        add_html("Button3", "<p id=\"written\">written</p>");
        EXPECT_TRUE(happened) << c.what;
        run_for(200ms); // time for a write, which must not come
        if (second->alive()) {
            EXPECT_EQ(page(second, "document.getElementById('written')"), "null") << c.what;
        }
        EXPECT_TRUE(messages.empty()) << c.what << ": " << messages.front();
        if (platform::quit_requested()) {
            window.reset();
            run_pending();
            platform::reset_quit_request();
        }
    }
}

} // namespace
} // namespace testing_support
