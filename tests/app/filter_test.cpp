// The message filter: its decisions for described events, and what real keys and clicks do.

#include "app/message_filter_decision.h"
#include "app_fixture.h"
#include "engine/web_view.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include <gdk/gdkkeysyms.h>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using Kind = FilterEventKind;
using Action = FilterAction;

// Checks the message filter at two levels. The table test fills FilterInput values by hand and
// compares the answers of DecideFilterAction, without a window. The tests after it send real keys
// and clicks to the focused window and look at the tabs, the address bar and counters kept by the
// page. Where nothing may happen they wait a fixed time, since there is no event to wait for.
TEST(FilterDecision, FollowsTheStepsInOrder) {
    // The defaults describe an event inside a loaded page without Ctrl, so a case names only what
    // differs. The extended_key flag comes from IsExtendedKey, so the table tests that function
    // along with the decision.
    auto event = [](Kind kind, unsigned keyval = 0, bool inside = true, bool control = false) {
        FilterInput in;
        in.has_browser = true;
        in.has_document = true;
        in.kind = kind;
        in.keyval = keyval;
        in.extended_key = IsExtendedKey(keyval);
        in.inside_browser = inside;
        in.control_down = control;
        return in;
    };
    struct Case {
        const char* what;
        FilterInput in;
        Action expected;
    };
    // Same key, place and Ctrl state as the address bar case that expects DuplicateTab. Only
    // has_browser differs, so PassOn can come from nothing else.
    FilterInput no_browser = event(Kind::KeyDown, GDK_KEY_n, false, true);
    no_browser.has_browser = false;
    FilterInput no_document = event(Kind::KeyDown, GDK_KEY_n, false, true);
    no_document.has_document = false;
    // The popup option is set on three inputs: a click and a double click inside the page, which
    // are swallowed, and a click outside it, which passes.
    FilterInput popup_off = event(Kind::RightButtonDown);
    popup_off.popup_menu_disabled = true;
    FilterInput popup_off_double = event(Kind::RightButtonDoubleClick);
    popup_off_double.popup_menu_disabled = true;
    FilterInput popup_off_outside = event(Kind::RightButtonDown, 0, false);
    popup_off_outside.popup_menu_disabled = true;
    // Some cases fix the order of the steps. Ctrl+C in the page goes to the browser first, and
    // Ctrl+N there would too if the check for N did not come earlier. Others differ only in the
    // keyval: GDK_KEY_Left is extended and goes to the browser, GDK_KEY_KP_Left is not and passes
    // on. Close is neutralized only for the page itself.
    const Case cases[] = {
        {"no browser: Ctrl+N passes", no_browser, Action::PassOn},
        {"no document: Ctrl+N passes", no_document, Action::PassOn},
        {"right click in the page, no popup menu", popup_off, Action::Swallow},
        {"right double click in the page, no popup menu", popup_off_double, Action::Swallow},
        {"right click outside the page", popup_off_outside, Action::PassOn},
        {"right click in the page, menus allowed", event(Kind::RightButtonDown), Action::PassOn},
        {"Ctrl+N in the address bar", event(Kind::KeyDown, GDK_KEY_n, false, true),
         Action::DuplicateTab},
        {"Ctrl+Shift+N in the page", event(Kind::KeyDown, GDK_KEY_N, true, true),
         Action::DuplicateTab},
        {"N released with Ctrl", event(Kind::KeyUp, GDK_KEY_n, true, true), Action::ToBrowserFirst},
        {"close request for the page", event(Kind::Close), Action::Neutralize},
        {"close request elsewhere", event(Kind::Close, 0, false), Action::PassOn},
        {"Tab in the page", event(Kind::KeyDown, GDK_KEY_Tab), Action::ToBrowserFirst},
        {"Shift+Tab in the page", event(Kind::KeyDown, GDK_KEY_ISO_Left_Tab),
         Action::ToBrowserFirst},
        {"Enter in the page", event(Kind::KeyUp, GDK_KEY_Return), Action::ToBrowserFirst},
        {"Ctrl+C in the page", event(Kind::KeyDown, GDK_KEY_c, true, true), Action::ToBrowserFirst},
        {"a letter in the page", event(Kind::KeyDown, GDK_KEY_a), Action::PassOn},
        {"arrow-block Left in the page", event(Kind::KeyDown, GDK_KEY_Left),
         Action::ToBrowserFirst},
        {"arrow-block Right in the page", event(Kind::KeyDown, GDK_KEY_Right),
         Action::ToBrowserFirst},
        {"keypad Left in the page", event(Kind::KeyDown, GDK_KEY_KP_Left), Action::PassOn},
        {"keypad Right in the page", event(Kind::KeyDown, GDK_KEY_KP_Right), Action::PassOn},
        {"Delete in the page", event(Kind::KeyDown, GDK_KEY_Delete), Action::ToBrowserFirst},
        {"keypad Delete in the page", event(Kind::KeyDown, GDK_KEY_KP_Delete), Action::PassOn},
        {"Backspace has no extended form", event(Kind::KeyDown, GDK_KEY_BackSpace), Action::PassOn},
        {"Tab in the address bar", event(Kind::KeyDown, GDK_KEY_Tab, false), Action::PassOn},
        {"a click in the page", event(Kind::Other), Action::PassOn},
    };
    // EXPECT lets the loop go on after a failure, so one run reports every wrong case by its
    // description.
    for (const Case& c : cases)
        EXPECT_EQ(DecideFilterAction(c.in), c.expected) << c.what;
}

TEST_F(AppTest, CtrlNInTheAddressBarDuplicatesTheTab) {
    ASSERT_TRUE(xdo::focus(window->gobj()));
    widget<Gtk::Entry>("edURL")->set_text("typed");
    widget<Gtk::Entry>("edURL")->grab_focus();
    // Taking the focus selects an entry's text by default in GTK. Moving the cursor to the end
    // drops that selection, so a stray character would be appended and not replace the text.
    widget<Gtk::Entry>("edURL")->set_position(-1);
    xdo::key("ctrl+n");
    // The window starts with two tabs, so the duplicate makes three. It goes in at index 1, ahead
    // of the last tab, and becomes the active one.
    ASSERT_TRUE(run_until([&] { return tab_count() == 3; }));
    EXPECT_EQ(caption(1), "New Browser");
    EXPECT_EQ(active_index(), 1);
    // The new tab loads its page after it appears, so its address is waited for. It must be the
    // start page, not the text typed in the bar.
    ASSERT_TRUE(run_until([&] {
        auto b = window->GetActiveBrowser();
        return b && b->LocationURL() == platform::kStartPageAddress;
    }));
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), "typed") << "the N reached the address bar";
}

TEST_F(AppTest, CtrlNWithoutDocumentPassesOn) {
    // A tab opened with an empty address has no document, which is the state the filter passes
    // Ctrl+N on for. This tab is already the third, so the count must stay at 3.
    window->CreateBrowserTab("", "Empty");
    ASSERT_EQ(tab_count(), 3);
    ASSERT_TRUE(xdo::focus(window->gobj()));
    widget<Gtk::Entry>("edURL")->set_text("");
    widget<Gtk::Entry>("edURL")->grab_focus();
    xdo::key("ctrl+n");
    run_for(300ms); // time for a tab that must not open
    EXPECT_EQ(tab_count(), 3);
}

TEST_F(AppTest, TabStaysInsideThePage) {
    load(main_browser(), server.url("/form.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    wbfuncs::FocusDocument(main_browser());
    WebKitWebView* view = platform::web_view_of(*main_browser());
    // Starts from a known field, so that the Tab presses move on from inside the page.
    page_eval(view, "document.getElementById('first').focus()");
    for (int i = 0; i < 5; ++i) {
        xdo::key("Tab");
        // The page has seen the key; had it given it back, the focus would have moved already.
        ASSERT_TRUE(run_until([&] {
            return page_eval(view, "window.keysSeen.filter((k) => k === 'Tab').length") ==
                   std::to_string(i + 1);
        })) << "Tab "
            << i + 1;
        EXPECT_TRUE(main_browser()->widget().is_ancestor(*window->get_focus()) ||
                    window->get_focus()->gobj() == GTK_WIDGET(view))
            << "focus left the page after Tab " << i + 1;
    }
    // After five Tabs the page's focus is still on an input field, so the key moved it among the
    // fields.
    EXPECT_EQ(page_eval(view, "document.activeElement.tagName"), "\"INPUT\"");
    EXPECT_EQ(page_eval(view, "window.keysSeen.filter((k) => k === 'Tab').length"), "5");
}

TEST_F(AppTest, NoPopupMenuKeepsRightClicksFromThePage) {
    load(main_browser(), server.url("/form.html"));
    WebKitWebView* view = platform::web_view_of(*main_browser());
    // The page counts its own contextmenu events. preventDefault keeps the engine's menu from
    // opening, so no menu is left holding the input after the second click.
    page_eval(view, "window.menus = 0; document.addEventListener('contextmenu', (e) => {"
                    " window.menus++; e.preventDefault(); })");
    ASSERT_TRUE(xdo::focus(window->gobj()));
    widget<Gtk::CheckButton>("chkDisablePopupMenu")->set_active(true);
    // The click goes to the same point as the later one that must be counted, so a zero here
    // cannot be blamed on a spot that never gets a menu event.
    xdo::right_click(GTK_WIDGET(view), 200, 200);
    run_for(300ms); // time for the click to reach the page, which it must not
    EXPECT_EQ(page_eval(view, "window.menus"), "0");
    // With the box cleared the page sees right clicks again.
    widget<Gtk::CheckButton>("chkDisablePopupMenu")->set_active(false);
    xdo::right_click(GTK_WIDGET(view), 200, 200);
    // Exactly 1 is expected: the swallowed click must not turn up late and make it 2.
    EXPECT_TRUE(run_until([&] { return page_eval(view, "window.menus") == "1"; }, 3s));
}

} // namespace
} // namespace testing_support
