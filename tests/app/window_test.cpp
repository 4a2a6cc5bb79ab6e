// The main window itself: layout, accessible names, its own messages and the error handler.

#include "app_fixture.h"

#include <atk/atk.h>

#include <algorithm>
#include <vector>

namespace testing_support {
namespace {

// Gives an empty string both when there is no accessible object and when that object has no name.
// A control without a name therefore fails its comparison instead of building a string from a null
// pointer.
std::string accessible_name(Gtk::Widget* widget) {
    AtkObject* accessible = gtk_widget_get_accessible(widget->gobj());
    const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
    return name ? name : "";
}

// The items of a menu and of its submenus, the menu components' own menus left out.
void collect_items(Gtk::MenuShell& menu, const std::vector<Gtk::Widget*>& left_out,
                   std::vector<Gtk::MenuItem*>& items) {
    for (Gtk::Widget* child : menu.get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        // A separator is itself a menu item in gtkmm, so the cast alone would let it through. The
        // left-out items are matched by pointer before the recursion below, which drops their
        // whole submenus with them.
        if (!item || dynamic_cast<Gtk::SeparatorMenuItem*>(item) ||
            std::ranges::find(left_out, child) != left_out.end())
            continue;
        // An item that opens a submenu is listed too, ahead of the items inside it, so callers
        // must expect both kinds.
        items.push_back(item);
        if (Gtk::Menu* submenu = item->get_submenu())
            collect_items(*submenu, left_out, items);
    }
}

TEST_F(AppTest, StartStateOfTheWindow) {
    EXPECT_EQ(widget<Gtk::Entry>("edURL")->get_text(), platform::kStartPageAddress);
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolbtnBack")->get_sensitive());
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolBtnForward")->get_sensitive());
    EXPECT_FALSE(widget<Gtk::ToolButton>("ToolBtnStop")->get_sensitive());
    EXPECT_TRUE(widget<Gtk::ToolButton>("ToolBtnRefresh")->get_sensitive());
    EXPECT_EQ(widget<Gtk::ToolButton>("ToolBtnStop")->get_label(), " Stop");
    EXPECT_EQ(widget<Gtk::ToolButton>("ToolbtnBack")->get_tooltip_text(), "Navigate Back");
    EXPECT_EQ(widget<Gtk::Button>("btnGo")->get_tooltip_text(), "Navigate to a Webpage");
    EXPECT_FALSE(widget<Gtk::Box>("PnlElementInfo1")->get_visible());
    // Menu bar captions, left to right; History and Favorites are the menu components' items.
    std::vector<std::string> captions;
    const std::vector<Gtk::Widget*> bar = widget<Gtk::MenuBar>("MainMenu1")->get_children();
    captions.reserve(bar.size());
    for (Gtk::Widget* item : bar)
        captions.push_back(static_cast<Gtk::MenuItem*>(item)->get_label());
    // The underscores are mnemonic markers, which get_label returns as part of the text.
    EXPECT_EQ(captions, (std::vector<std::string>{"_File", "_Edit", "_View", "History", "Favorites",
                                                  "_Extras", "?"}));
    // Indices 3 and 4 are the places of History and Favorites in the list above. Comparing
    // pointers shows that these are the components' own items and not layout items with the same
    // captions.
    EXPECT_EQ(bar[3], MainWindowTestAccess::history_menu(*window).RootItem());
    EXPECT_EQ(bar[4], MainWindowTestAccess::favorites_menu(*window).RootItem());
}

TEST_F(AppTest, EveryMenuItemDoesSomething) {
    std::vector<Gtk::MenuItem*> items;
    collect_items(*widget<Gtk::MenuBar>("MainMenu1"),
                  {MainWindowTestAccess::history_menu(*window).RootItem(),
                   MainWindowTestAccess::favorites_menu(*window).RootItem()},
                  items);
    // The popup is collected separately and appended to the same list, with nothing left out.
    collect_items(*widget<Gtk::Menu>("PCPopup"), {}, items);
    // Without a minimum, a walk that found no items would let the loop below pass without checking
    // anything.
    ASSERT_GT(items.size(), 40u);
    // The signal's id is needed to ask about handlers. The final false in that query means a
    // blocked handler does not count.
    const guint activate = g_signal_lookup("activate", GTK_TYPE_MENU_ITEM);
    for (Gtk::MenuItem* item : items)
        // An item with a submenu opens it; any other runs a handler.
        EXPECT_TRUE(item->get_submenu() ||
                    g_signal_has_handler_pending(item->gobj(), activate, 0, false))
            << gtk_buildable_get_name(GTK_BUILDABLE(item->gobj())) << " does nothing";
}

// A layout that lacks a widget the window needs is refused at start, naming the widget; the
// window that is open stays the one the dialogs reach.
TEST_F(AppTest, ALayoutWithoutAWidgetTheWindowNeedsIsRefused) {
    // The first two cases rename an id, so the lookup by name fails. The third keeps the id
    // Largest1 but makes it a plain menu item, so the widget is found and its type is what gets
    // refused.
    const struct Case {
        const char* layout_has;
        const char* instead;
        const char* error;
    } cases[] = {
        {R"(id="StatusPanel4")", R"(id="Renamed")", "The window layout lacks StatusPanel4"},
        {R"(id="Korean1")", R"(id="Renamed")", "The window layout lacks Korean1"},
        {R"(class="GtkCheckMenuItem" id="Largest1")", R"(class="GtkMenuItem" id="Largest1")",
         "Largest1 is not the kind of menu item"},
    };
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(
        Gio::Resource::lookup_data_global("/org/zelvane/ui/main_window.ui")->get_data(size));
    const std::string layout(bytes, size);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout_has);
        // Each case edits a fresh copy, so just one defect is present at a time.
        std::string changed = layout;
        const std::size_t at = changed.find(c.layout_has);
        // If the text were not found, the case would have no defect to test and the replace would
        // throw on the position.
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, std::string(c.layout_has).size(), c.instead);
        auto builder = Gtk::Builder::create_from_string(changed);
        auto browser = TWebbrowser::create();
        TfrmMyBrowser* refused = nullptr;
        try {
            // The browser is handed on to the window's constructor. When that throws, no pointer
            // is assigned and there is no window to delete.
            builder->get_widget_derived("frmMyBrowser", refused, browser);
            ADD_FAILURE() << "the window was made";
            // Reached only if construction succeeded: the failure above is recorded without
            // leaving the block, and a top-level window from a builder belongs to the caller.
            delete refused;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        browser->Close();
        // Checked after every case, so a refused window that had replaced the global pointer would
        // show at once.
        EXPECT_EQ(frmMyBrowser, window.get());
    }
}

TEST_F(AppTest, ControlsHaveAccessibleNames) {
    struct Case {
        Gtk::Widget* widget;
        const char* name;
    } cases[] = {
        {widget<Gtk::Entry>("edURL"), "URL:"},
        {widget<Gtk::Entry>("edSearch"), "Search:"},
        {widget<Gtk::Button>("btnSearch"), "Search Google"},
        {widget<Gtk::Button>("btnGo"), "GO"},
        {widget<Gtk::ToolButton>("ToolbtnBack")->get_child(), "Back"},
        {widget<Gtk::TreeView>("lvEventLog"), "Event log"},
        {widget<Gtk::Label>("StatusPanel0"), "Load progress"},
        {widget<Gtk::Label>("StatusPanel1"), "Status text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accessible_name(c.widget), c.name);
}

TEST_F(AppTest, OwnMessages) {
    window->ToolBtnFavoritesClick();
    window->N9Click();
    // The order of the two calls fixes which message is at index 0 and which at index 1.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "not yet implemented");
    EXPECT_EQ(messages[1], "Узнай как я зарабатываю более 1000$ в месяц\r>> " +
                               platform::settings().info_address + " <<");
}

TEST_F(AppTest, ErrorsOfHandlersAreShownAndTheProgramGoesOn) {
    widget<Gtk::Entry>("edURL")->set_text("http://[broken");
    // Emitting the signal, rather than calling the handler directly, sends the exception through
    // the signal's error handling, as a real click would.
    widget<Gtk::Button>("btnGo")->clicked();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not valid"), std::string::npos) << messages[0];
    widget<Gtk::Entry>("edURL")->set_text(server.url("/page_a.html"));
    // The same button is used again, which shows that the earlier error left its handler connected
    // and working.
    widget<Gtk::Button>("btnGo")->clicked();
    EXPECT_EQ(main_browser()->LocationURL(), server.url("/page_a.html"));
}

} // namespace
} // namespace testing_support
