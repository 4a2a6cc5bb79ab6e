// The File, Edit, View and Extras menus set their items from the active page when they open.

#include "app_fixture.h"
#include "support/page_script.h"
#include "world_eval.h"

#include "engine/offline_mode.h"
#include "engine/web_view.h"
#include "support/main_loop.h"
#include "support/xdo.h"

#include <set>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Opens the main window's menus in several states of the active tab and checks which items come
// out enabled or checked. The tests reach the menus three ways: calling the window's click
// handlers directly, which shows no menu, activating the top item, which pops the menu up, or
// clicking with the real pointer. Item states persist between openings, so the tests first bring
// items to a known or opposite state, then open the menu and look for the change. Some tests also
// change the program's offline mode, which they restore on leaving.
class MenuStateTest : public AppTest {
protected:
    // Zoom1 is left out on purpose, because it must stay enabled even with no browser. An item
    // added here has to be enabled on a plain HTML page and disabled without a document.
    std::vector<Gtk::MenuItem*> managed_items() {
        std::vector<Gtk::MenuItem*> items;
        for (const char* id :
             {"Print1", "PrintPreview1", "PageSetup1", "Properties1", "SaveAs1", "Copy1", "Paste1",
              "Cut1", "SelectAll1", "Search1", "DesignMode1", "CharacterSet1", "ViewSource1",
              "AddHTML1", "InternetOptions1", "Cookie1"})
            items.push_back(widget<Gtk::MenuItem>(id));
        return items;
    }
    void open_all_menus() {
        window->File1Click();
        window->Edit2Click();
        window->View1Click();
        window->Extras1Click();
    }
    // The top item of the menu bar, as a user opens it.
    Gtk::MenuItem* top_item(int index) {
        // Index 0 is File, 1 Edit, 2 View and 3 Extras. Neither the index nor the cast is checked,
        // so a reordered menu bar would make callers open another menu.
        return static_cast<Gtk::MenuItem*>(
            widget<Gtk::MenuBar>("MainMenu1")->get_children()[index]);
    }
};

TEST_F(MenuStateTest, EditAsksCopyPasteCutInOrderAndEachAnswerSetsItsItem) {
    auto b = main_browser();
    load(b, server.url("/editing.html"));
    WebKitWebView* view = platform::web_view_of(*b);
    // The spy records each name and passes the call on to the real method, so the answers stay the
    // same. The closing 0 gives the script a plain result instead of the prototype that
    // defineProperty returns.
    world_eval(view,
               // Our library reads methods from the document's prototypes, not from the
               // document, so the spy sits on the nearest one.
               "globalThis.asked = []; const proto = Object.getPrototypeOf(document);"
               "const ask = Document.prototype.queryCommandEnabled;"
               "Object.defineProperty(proto, 'queryCommandEnabled', {configurable: true,"
               "  value(n) { asked.push(n); return ask.call(this, n); }}); 0");
    struct Case {
        const char* state;
        const char* script;
    } cases[] = {
        {"nothing selected", "getSelection().removeAllRanges()"},
        {"caret in the field", "const f = document.getElementById('field'); f.focus();"
                               "f.setSelectionRange(2, 2)"},
        {"text of the field selected", "document.getElementById('field').select()"},
    };
    std::set<std::string> combinations;
    for (const Case& c : cases) {
        page_eval(view, c.script);
        // Empties the record so that it holds only what this one opening of the menu asks.
        world_eval(view, "asked.length = 0");
        window->Edit2Click();
        EXPECT_EQ(world_eval(view, "asked"), R"(["Copy","Paste","Cut"])") << c.state;
        std::string combination;
        for (auto [item, name] : {std::pair{widget<Gtk::MenuItem>("Copy1"), "Copy"},
                                  std::pair{widget<Gtk::MenuItem>("Paste1"), "Paste"},
                                  std::pair{widget<Gtk::MenuItem>("Cut1"), "Cut"}}) {
            // The answer comes back as JSON text, so a boolean reads "true" or "false" and can be
            // compared with the item's state directly.
            std::string answer =
                page_eval(view, std::string("document.queryCommandEnabled('") + name + "')");
            EXPECT_EQ(item->get_sensitive() ? "true" : "false", answer) << c.state << ": " << name;
            combination += answer + " ";
        }
        // Answers of true, false, true are stored as "true false true ". If all states gave that
        // same string the set would hold one entry, and the check after the loop would fail.
        combinations.insert(combination);
        EXPECT_TRUE(widget<Gtk::MenuItem>("SelectAll1")->get_sensitive());
        EXPECT_TRUE(widget<Gtk::MenuItem>("Search1")->get_sensitive());
    }
    // The states give the items different answers, so each item is seen to follow its own.
    EXPECT_GE(combinations.size(), 2u);
}

TEST_F(MenuStateTest, WithoutABrowserOrADocumentEveryManagedItemIsOff) {
    load(main_browser(), server.url("/hello.html"));
    open_all_menus();
    // Shows the items enabled first, so that finding them disabled later is a real change. Cut and
    // Paste are exempt from this check.
    for (Gtk::MenuItem* item : managed_items()) {
        if (item != widget<Gtk::MenuItem>("Cut1") && item != widget<Gtk::MenuItem>("Paste1")) {
            EXPECT_TRUE(item->get_sensitive()) << item->get_label();
        }
    }

    window->CreateBrowserTab("", "No document");
    open_all_menus();
    for (Gtk::MenuItem* item : managed_items())
        EXPECT_FALSE(item->get_sensitive()) << "no document: " << item->get_label();

    // Enables the items again through a loaded page. Otherwise the no-browser check below could
    // pass on states left over from the empty tab.
    load(window->GetActiveBrowser(), server.url("/hello.html"));
    open_all_menus();
    user_switch_to(2); // Document Info, acting on the browser left last
    MainWindowTestAccess::last_browser(*window).reset();
    ASSERT_EQ(window->GetActiveBrowser(), nullptr);
    open_all_menus();
    for (Gtk::MenuItem* item : managed_items())
        EXPECT_FALSE(item->get_sensitive()) << "no browser: " << item->get_label();
    EXPECT_TRUE(widget<Gtk::MenuItem>("Zoom1")->get_sensitive()) << "Text Size is never turned off";
    EXPECT_TRUE(messages.empty());
}

TEST_F(MenuStateTest, ADocumentThatIsNotHtmlFailsTheEditMenuAlone) {
    load(main_browser(), server.url("/hello.html"));
    top_item(1)->activate(); // Edit
    const bool copy = widget<Gtk::MenuItem>("Copy1")->get_sensitive();
    // An HTML page would turn this item on when Edit opens. Turned off by hand, it reveals whether
    // the failing menu still touches its items.
    widget<Gtk::MenuItem>("SelectAll1")->set_sensitive(false);

    load(main_browser(), server.url("/data.xml"));
    messages.clear(); // loading it applies the body options, which fail the same way
    top_item(1)->activate();
    // Told once the menu is out of the way: not while it shows, longer than the program waits
    // for a menu to settle.
    ASSERT_TRUE(run_until([&] { return top_item(1)->get_submenu()->get_visible(); }));
    run_for(300ms);
    EXPECT_TRUE(messages.empty()) << "told while the menu shows";
    top_item(1)->get_submenu()->popdown();
    EXPECT_TRUE(run_until([&] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Interface not supported: the document shown is not an "
                                        "HTML page"))
        << messages[0];
    EXPECT_EQ(widget<Gtk::MenuItem>("Copy1")->get_sensitive(), copy)
        << "the items keep their last states";
    EXPECT_FALSE(widget<Gtk::MenuItem>("SelectAll1")->get_sensitive());

    // File, View and Extras are opened and closed again, so a message held back until a menu
    // closes would have its chance to appear.
    for (int menu : {0, 2, 3}) {
        top_item(menu)->activate();
        top_item(menu)->get_submenu()->popdown();
    }
    for (Gtk::MenuItem* item :
         {widget<Gtk::MenuItem>("Print1"), widget<Gtk::MenuItem>("SaveAs1"),
          widget<Gtk::MenuItem>("ViewSource1"), widget<Gtk::MenuItem>("CharacterSet1"),
          widget<Gtk::MenuItem>("Cookie1"), widget<Gtk::MenuItem>("InternetOptions1")})
        EXPECT_TRUE(item->get_sensitive()) << item->get_label();
    run_for(500ms); // time for a second message, which must not come
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MenuStateTest, OfflineModeTakesTheProgramOffTheNetworkAndTheMarkIsReadBack) {
    struct Online {
        ~Online() { platform::set_offline(false); }
    } online;
    const std::string url = server.url("/page_a.html");
    widget<Gtk::CheckMenuItem>("OfflineMode1")->activate(); // as a user chooses it
    EXPECT_TRUE(widget<Gtk::CheckMenuItem>("OfflineMode1")->get_active());
    EXPECT_TRUE(platform::is_offline());

    widget<Gtk::Entry>("edURL")->set_text(url);
    window->btnGoClick();
    // The page was asked for but the server saw nothing; the page shown instead names the address
    // that was wanted.
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(page_eval(platform::web_view_of(*main_browser()),
                        "document.getElementById('address').textContent"),
              platform::Json(url).dump());

    // Another part of the program goes online; the mark follows when the File menu opens.
    platform::set_offline(false);
    // The mark is stale here: changing the mode elsewhere does not update it until the menu opens.
    EXPECT_TRUE(widget<Gtk::CheckMenuItem>("OfflineMode1")->get_active());
    top_item(0)->activate();
    EXPECT_FALSE(widget<Gtk::CheckMenuItem>("OfflineMode1")->get_active());

    // In GTK, setting a check item's mark also activates it, as a user's choice would. Loading the
    // page proves that correcting the mark did not switch the program offline again.
    window->btnGoClick();
    EXPECT_EQ(page_eval(platform::web_view_of(*main_browser()), "document.title"), "\"Page A\"");
    // Exactly one request: the offline attempt added none.
    EXPECT_EQ(server.request_count("/page_a.html"), 1);
}

TEST_F(MenuStateTest, AUserOpeningTheFileMenuSeesTheStateOfTheMoment) {
    // The destructor puts the program back online even when a failing ASSERT leaves the test
    // early, so later tests do not start offline.
    struct Online {
        ~Online() { platform::set_offline(false); }
    } online;
    platform::set_offline(true);
    window->CreateBrowserTab("", "No document");
    // Both states are still the opposite of what the menu must show, so the checks after the click
    // cannot pass by leftovers.
    ASSERT_FALSE(widget<Gtk::CheckMenuItem>("OfflineMode1")->get_active());
    ASSERT_TRUE(widget<Gtk::MenuItem>("Print1")->get_sensitive());
    ASSERT_TRUE(xdo::focus(window->gobj()));
    xdo::click(GTK_WIDGET(top_item(0)->gobj()), 10, 5);
    // Waits until the item is on screen, so the states read next are those the user sees.
    EXPECT_TRUE(
        run_until([&] { return widget<Gtk::CheckMenuItem>("OfflineMode1")->get_mapped(); }));
    EXPECT_TRUE(widget<Gtk::CheckMenuItem>("OfflineMode1")->get_active());
    EXPECT_FALSE(widget<Gtk::MenuItem>("Print1")->get_sensitive());
    xdo::key("Escape");
}

} // namespace
} // namespace testing_support
