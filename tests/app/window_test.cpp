// The main window itself: layout, accessible names, its own messages and the error handler.

#include "app_fixture.h"

#include <atk/atk.h>

namespace testing_support {
namespace {

std::string accessible_name(Gtk::Widget* widget) {
    AtkObject* accessible = gtk_widget_get_accessible(widget->gobj());
    const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
    return name ? name : "";
}

TEST_F(AppTest, StartStateOfTheWindow) {
    EXPECT_EQ(window->edURL->get_text(), platform::kStartPageAddress);
    EXPECT_FALSE(window->ToolbtnBack->get_sensitive());
    EXPECT_FALSE(window->ToolBtnForward->get_sensitive());
    EXPECT_FALSE(window->ToolBtnStop->get_sensitive());
    EXPECT_TRUE(window->ToolBtnRefresh->get_sensitive());
    EXPECT_EQ(window->ToolBtnStop->get_label(), " Stop");
    EXPECT_EQ(window->ToolbtnBack->get_tooltip_text(), "Navigate Back");
    EXPECT_EQ(window->btnGo->get_tooltip_text(), "Navigate to a Webpage");
    EXPECT_FALSE(window->PnlElementInfo1->get_visible());
    // Menu bar captions, left to right; History and Favorites are the menu components' items.
    std::vector<std::string> captions;
    for (Gtk::Widget* item : window->MainMenu1->get_children())
        captions.push_back(static_cast<Gtk::MenuItem*>(item)->get_label());
    EXPECT_EQ(captions, (std::vector<std::string>{"_File", "_Edit", "_View", "History", "Favorites",
                                                  "_Extras", "?"}));
    EXPECT_EQ(window->MainMenu1->get_children()[3], window->FHistoryMenu->RootItem());
    EXPECT_EQ(window->MainMenu1->get_children()[4], window->FFavoritesMenu->RootItem());
}

TEST_F(AppTest, ControlsHaveAccessibleNames) {
    struct Case {
        Gtk::Widget* widget;
        const char* name;
    } cases[] = {
        {window->edURL, "URL:"},
        {window->edSearch, "Search:"},
        {window->btnSearch, "Search Google"},
        {window->btnGo, "GO"},
        {window->ToolbtnBack->get_child(), "Back"},
        {window->lvEventLog, "Event log"},
        {window->StatusPanel0, "Load progress"},
        {window->StatusPanel1, "Status text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accessible_name(c.widget), c.name);
}

TEST_F(AppTest, OwnMessages) {
    window->ToolBtnFavoritesClick();
    window->N9Click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "not yet implemented");
    EXPECT_EQ(messages[1], "Узнай как я зарабатываю более 1000$ в месяц\r>> " +
                               platform::settings().info_address + " <<");
}

TEST_F(AppTest, ErrorsOfHandlersAreShownAndTheProgramGoesOn) {
    window->edURL->set_text("http://[broken");
    window->btnGo->clicked();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not valid"), std::string::npos) << messages[0];
    window->edURL->set_text(server.url("/page_a.html"));
    window->btnGo->clicked();
    EXPECT_EQ(window->WebBrowser1->LocationURL(), server.url("/page_a.html"));
}

} // namespace
} // namespace testing_support
