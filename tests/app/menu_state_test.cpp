// The File, Edit, View and Extras menus set their items from the active page when they open.

#include "app_fixture.h"
#include "support/page_script.h"
#include "world_eval.h"

#include "engine/connected_state.h"
#include "engine/web_view.h"
#include "support/main_loop.h"
#include "support/xdo.h"

#include <set>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

class MenuStateTest : public AppTest {
protected:
    std::vector<Gtk::MenuItem*> managed_items() {
        auto* w = window.get();
        return {w->Print1,      w->PrintPreview1, w->PageSetup1,       w->Properties1,
                w->SaveAs1,     w->Copy1,         w->Paste1,           w->Cut1,
                w->SelectAll1,  w->Search1,       w->DesignMode1,      w->CharacterSet1,
                w->ViewSource1, w->AddHTML1,      w->InternetOptions1, w->Cookie1};
    }
    void open_all_menus() {
        window->File1Click();
        window->Edit2Click();
        window->View1Click();
        window->Extras1Click();
    }
    // The top item of the menu bar, as a user opens it.
    Gtk::MenuItem* top_item(int index) {
        return static_cast<Gtk::MenuItem*>(window->MainMenu1->get_children()[index]);
    }
};

TEST_F(MenuStateTest, EditAsksCopyPasteCutInOrderAndEachAnswerSetsItsItem) {
    auto b = window->WebBrowser1;
    load(b, server.url("/editing.html"));
    WebKitWebView* view = platform::web_view_of(*b);
    world_eval(view,
               "globalThis.asked = []; const ask = document.queryCommandEnabled.bind(document);"
               "document.queryCommandEnabled = (n) => { asked.push(n); return ask(n); }; 0");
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
        world_eval(view, "asked.length = 0");
        window->Edit2Click();
        EXPECT_EQ(world_eval(view, "asked"), R"(["Copy","Paste","Cut"])") << c.state;
        std::string combination;
        for (auto [item, name] :
             {std::pair{window->Copy1, "Copy"}, std::pair{window->Paste1, "Paste"},
              std::pair{window->Cut1, "Cut"}}) {
            std::string answer =
                page_eval(view, std::string("document.queryCommandEnabled('") + name + "')");
            EXPECT_EQ(item->get_sensitive() ? "true" : "false", answer) << c.state << ": " << name;
            combination += answer + " ";
        }
        combinations.insert(combination);
        EXPECT_TRUE(window->SelectAll1->get_sensitive());
        EXPECT_TRUE(window->Search1->get_sensitive());
    }
    // The states give the items different answers, so each item is seen to follow its own.
    EXPECT_GE(combinations.size(), 2u);
}

TEST_F(MenuStateTest, WithoutABrowserOrADocumentEveryManagedItemIsOff) {
    load(window->WebBrowser1, server.url("/hello.html"));
    open_all_menus();
    for (Gtk::MenuItem* item : managed_items()) {
        if (item != window->Cut1 && item != window->Paste1) {
            EXPECT_TRUE(item->get_sensitive()) << item->get_label();
        }
    }

    window->CreateBrowserTab("", "No document");
    open_all_menus();
    for (Gtk::MenuItem* item : managed_items())
        EXPECT_FALSE(item->get_sensitive()) << "no document: " << item->get_label();

    load(window->GetActiveBrowser(), server.url("/hello.html"));
    open_all_menus();
    user_switch_to(2); // Document Info, acting on the browser left last
    window->FLastBrowser.reset();
    ASSERT_EQ(window->GetActiveBrowser(), nullptr);
    open_all_menus();
    for (Gtk::MenuItem* item : managed_items())
        EXPECT_FALSE(item->get_sensitive()) << "no browser: " << item->get_label();
    EXPECT_TRUE(window->Zoom1->get_sensitive()) << "Text Size is never turned off";
    EXPECT_TRUE(messages.empty());
}

TEST_F(MenuStateTest, ADocumentThatIsNotHtmlFailsTheEditMenuAlone) {
    load(window->WebBrowser1, server.url("/hello.html"));
    top_item(1)->activate(); // Edit
    const bool copy = window->Copy1->get_sensitive();
    window->SelectAll1->set_sensitive(false);

    load(window->WebBrowser1, server.url("/data.xml"));
    messages.clear(); // loading it applies the body options, which fail the same way
    top_item(1)->activate();
    // Told once the menu is out of the way: not while it shows, longer than the program waits
    // for a menu to settle.
    ASSERT_TRUE(run_until([&] { return top_item(1)->get_submenu()->get_visible(); }));
    run_for(300ms);
    EXPECT_TRUE(messages.empty()) << "told while the menu shows";
    top_item(1)->get_submenu()->popdown();
    EXPECT_TRUE(run_until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{"Interface not supported"});
    EXPECT_EQ(window->Copy1->get_sensitive(), copy) << "the items keep their last states";
    EXPECT_FALSE(window->SelectAll1->get_sensitive());

    for (int menu : {0, 2, 3}) {
        top_item(menu)->activate();
        top_item(menu)->get_submenu()->popdown();
    }
    for (Gtk::MenuItem* item : {window->Print1, window->SaveAs1, window->ViewSource1,
                                window->CharacterSet1, window->Cookie1, window->InternetOptions1})
        EXPECT_TRUE(item->get_sensitive()) << item->get_label();
    run_for(500ms); // time for a second message, which must not come
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MenuStateTest, OfflineModeTakesTheProgramOffTheNetworkAndTheMarkIsReadBack) {
    struct Online {
        ~Online() { platform::set_offline(false); }
    } online;
    const std::string url = server.url("/page_a.html");
    window->OfflineMode1->activate(); // as a user chooses it
    EXPECT_TRUE(window->OfflineMode1->get_active());
    EXPECT_TRUE(platform::is_offline());

    window->edURL->set_text(url);
    window->btnGoClick();
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(page_eval(platform::web_view_of(*window->WebBrowser1),
                        "document.getElementById('address').textContent"),
              platform::Json(url).dump());

    // Another part of the program goes online; the mark follows when the File menu opens.
    platform::set_offline(false);
    EXPECT_TRUE(window->OfflineMode1->get_active());
    top_item(0)->activate();
    EXPECT_FALSE(window->OfflineMode1->get_active());

    window->btnGoClick();
    EXPECT_EQ(page_eval(platform::web_view_of(*window->WebBrowser1), "document.title"),
              "\"Page A\"");
    EXPECT_EQ(server.request_count("/page_a.html"), 1);
}

TEST_F(MenuStateTest, AUserOpeningTheFileMenuSeesTheStateOfTheMoment) {
    struct Online {
        ~Online() { platform::set_offline(false); }
    } online;
    platform::set_offline(true);
    window->CreateBrowserTab("", "No document");
    ASSERT_FALSE(window->OfflineMode1->get_active());
    ASSERT_TRUE(window->Print1->get_sensitive());
    ASSERT_TRUE(xdo::focus(window->gobj()));
    xdo::click(GTK_WIDGET(top_item(0)->gobj()), 10, 5);
    EXPECT_TRUE(run_until([&] { return window->OfflineMode1->get_mapped(); }));
    EXPECT_TRUE(window->OfflineMode1->get_active());
    EXPECT_FALSE(window->Print1->get_sensitive());
    xdo::key("Escape");
}

} // namespace
} // namespace testing_support
