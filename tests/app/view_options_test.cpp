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
        for (Gtk::Widget* child : window->Zoom1->get_submenu()->get_children())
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
    load(window->WebBrowser1, server.url("/hello.html"));
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), Sizes{"Medium"});

    window->Large1->activate(); // as a user chooses it
    EXPECT_EQ(marked_sizes(), Sizes{"Large"});
    EXPECT_EQ(wbfuncs::GetTextSize(window->WebBrowser1), 3);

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
    window->Largest1->activate();
    window->Zoom1Click();
    EXPECT_EQ(marked_sizes(), (Sizes{"Large", "Medium", "Smallest"}));
}

TEST_F(ViewOptionsTest, EncodingMarkFollowsTheLastCharsetTheDocumentAccepted) {
    load(window->WebBrowser1, server.url("/turkish.html"));
    auto word = [&] { return page("document.getElementById('word').textContent"); };
    auto reloaded = [&] {
        wbfuncs::WaitForBrowser(window->WebBrowser1);
        return run_until([&] { return !window->WebBrowser1->Busy(); });
    };
    EXPECT_TRUE(window->CharSetAutomatic->get_active());
    EXPECT_EQ(window->CharSetAutomatic->get_tooltip_text(), "_autodetect_all");

    window->urkishWindows1->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(word(), platform::Json("Kuşadası").dump());
    EXPECT_TRUE(window->urkishWindows1->get_active());

    // ISO-2022-KR is a charset the engine refuses: nothing changes.
    window->Korean1->activate();
    EXPECT_TRUE(window->urkishWindows1->get_active());
    EXPECT_FALSE(window->Korean1->get_active());
    EXPECT_EQ(word(), platform::Json("Kuşadası").dump());

    // The Big5 item has no charset name of its own in the layout.
    window->ChineseTraditionalBIG51->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(page("document.characterSet"), "\"Big5\"");
    EXPECT_TRUE(window->ChineseTraditionalBIG51->get_active());

    window->CharSetAutomatic->activate();
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(word(), platform::Json("Kuþadasý").dump());
    EXPECT_TRUE(window->CharSetAutomatic->get_active());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewOptionsTest, BodyCheckBoxesWriteTheActivePagesBodyStyle) {
    load(window->WebBrowser1, server.url("/hello.html"));
    struct Case {
        Gtk::CheckButton* box;
        bool ticked;
        const char* property;
        const char* value;
    } cases[] = {
        {window->chk3DBorderStyle, true, "borderStyle", "none"},
        {window->chk3DBorderStyle, false, "borderStyle", ""},
        {window->chkNoScrollBars, true, "overflow", "hidden"},
        {window->chkNoScrollBars, false, "overflow", ""},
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
