// Text size, encoding and the body options, as the user sets them from the menus and the Options
// page.

#include "app_fixture.h"
#include "support/page_script.h"

#include "engine/web_view.h"
#include "wbfuncs/view_options.h"

namespace testing_support {
namespace {

class ViewOptionsTest : public AppTest {
protected:
    // The captions of the marked Text Size items, top to bottom.
    std::vector<std::string> marked_sizes() {
        std::vector<std::string> marked;
        for (Gtk::Widget* child : widget<Gtk::MenuItem>("Zoom1")->get_submenu()->get_children())
            if (auto* item = dynamic_cast<Gtk::CheckMenuItem*>(child); item && item->get_active())
                marked.push_back(item->get_label());
        return marked;
    }
    std::string page(const std::string& script) {
        return page_eval(platform::web_view_of(*window->GetActiveBrowser()), script);
    }
};

using Sizes = std::vector<std::string>;

TEST_F(ViewOptionsTest, TextSizeMarksShowWhatTheDocumentsSay) {
    load(main_browser(), server.url("/hello.html"));
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), Sizes{"Medium"});

    widget<Gtk::CheckMenuItem>("Large1")->activate(); // as a user chooses it
    EXPECT_EQ(marked_sizes(), Sizes{"Large"});
    EXPECT_EQ(wbfuncs::GetTextSize(main_browser()), 3);

    // Another tab at medium size: opening the menu adds its mark to the old one.
    window->CreateBrowserTab(server.url("/hello.html"), "Second");
    auto second = window->GetActiveBrowser();
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), (Sizes{"Large", "Medium"}));

    // A zoom that is no text size level reads back as nothing, which counts as the smallest.
    webkit_web_view_set_zoom_level(platform::web_view_of(*second), 1.7);
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), (Sizes{"Large", "Medium", "Smallest"}));

    // Without a document choosing a size changes nothing, not even the marks.
    window->CreateBrowserTab("", "Empty");
    widget<Gtk::CheckMenuItem>("Largest1")->activate();
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), (Sizes{"Large", "Medium", "Smallest"}));
}

TEST_F(ViewOptionsTest, EncodingMarkFollowsTheLastCharsetTheDocumentAccepted) {
    load(main_browser(), server.url("/turkish.html"));
    auto word = [&] { return page("document.getElementById('word').textContent"); };
    auto reloaded = [&] {
        wbfuncs::WaitForBrowser(main_browser());
        return run_until([&] { return !main_browser()->Busy(); });
    };
    EXPECT_TRUE(widget<Gtk::RadioMenuItem>("CharSetAutomatic")->get_active());
    EXPECT_EQ(widget<Gtk::RadioMenuItem>("CharSetAutomatic")->get_tooltip_text(),
              "_autodetect_all");

    widget<Gtk::RadioMenuItem>("urkishWindows1")->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(word(), platform::Json("Kuşadası").dump());
    EXPECT_TRUE(widget<Gtk::RadioMenuItem>("urkishWindows1")->get_active());

    // ISO-2022-KR is a charset the engine refuses: nothing changes.
    widget<Gtk::RadioMenuItem>("Korean1")->activate();
    EXPECT_TRUE(widget<Gtk::RadioMenuItem>("urkishWindows1")->get_active());
    EXPECT_FALSE(widget<Gtk::RadioMenuItem>("Korean1")->get_active());
    EXPECT_EQ(word(), platform::Json("Kuşadası").dump());

    // The Big5 item has no charset name of its own in the layout.
    widget<Gtk::RadioMenuItem>("ChineseTraditionalBIG51")->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(page("document.characterSet"), "\"Big5\"");
    EXPECT_TRUE(widget<Gtk::RadioMenuItem>("ChineseTraditionalBIG51")->get_active());

    widget<Gtk::RadioMenuItem>("CharSetAutomatic")->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(word(), platform::Json("Kuþadasý").dump());
    EXPECT_TRUE(widget<Gtk::RadioMenuItem>("CharSetAutomatic")->get_active());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewOptionsTest, BodyCheckBoxesWriteTheActivePagesBodyStyle) {
    load(main_browser(), server.url("/hello.html"));
    struct Case {
        Gtk::CheckButton* box;
        bool ticked;
        const char* property;
        const char* value;
    } cases[] = {
        {widget<Gtk::CheckButton>("chk3DBorderStyle"), true, "borderStyle", "none"},
        {widget<Gtk::CheckButton>("chk3DBorderStyle"), false, "borderStyle", ""},
        {widget<Gtk::CheckButton>("chkNoScrollBars"), true, "overflow", "hidden"},
        {widget<Gtk::CheckButton>("chkNoScrollBars"), false, "overflow", ""},
    };
    for (const Case& c : cases) {
        c.box->set_active(c.ticked);
        EXPECT_EQ(page(std::string("document.body.style.") + c.property),
                  platform::Json(c.value).dump())
            << c.property << " ticked " << c.ticked;
    }
}

} // namespace
} // namespace testing_support
