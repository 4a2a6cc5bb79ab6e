// The Document Info tab: which page of the panel is refreshed, from which browser, into which
// view, and what a user can take out of the views.

#include "app/list_filter.h"
#include "app_fixture.h"
#include "support/hang_bound.h"
#include "support/xdo.h"

#include <gtkmm/clipboard.h>

#include <chrono>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

class DocumentInfoTest : public AppTest {
protected:
    Gtk::Notebook& infos() { return *widget<Gtk::Notebook>("PageControlInfos"); }
    // Shows the Document Info tab as a user does, coming from the active browser tab.
    void show_document_info() { user_switch_to(tab_count() - 1); }
    std::vector<std::string> rows(const std::string& store_id, int column = 0) {
        std::vector<std::string> lines;
        auto* store = widget<Gtk::TreeModel>(store_id);
        store->foreach_iter([&](const Gtk::TreeIter& row) {
            Glib::ustring text;
            row->get_value(column, text);
            lines.push_back(text);
            return false;
        });
        return lines;
    }
    std::string text_of(const std::string& id) {
        return widget<Gtk::TextView>(id)->get_buffer()->get_text();
    }
};

TEST_F(DocumentInfoTest, EachPageShowsItsViewOfThePageTheUserCameFrom) {
    load(main_browser(), server.url("/dump.html"));
    window->CreateBrowserTab(server.url("/page_b.html"), "Other");
    user_switch_to(0);
    show_document_info();
    ASSERT_EQ(caption(active_index()), "Document Info");
    // The source page is the first one shown.
    EXPECT_NE(text_of("SourceEdit").find("<title>Dump</title></head>\n<body>"), std::string::npos);

    struct Case {
        int page;
        const char* store;
        std::vector<std::string> first_rows;
    } cases[] = {
        {2, "LbLinksStore", {server.url("/page_a.html"), "http://example.invalid/x"}},
        {3, "LbFramesStore", {server.url("/page_b.html")}},
        {4, "lbImagesStore", {"--url  :" + server.url("/pixel.png")}},
        {5,
         "LbFieldsStore",
         {"Name :q ; ID : ; TagName :INPUT ; toString :[object HTMLInputElement] ; innerText : ; "
          "innerHTML :"}},
    };
    for (const Case& c : cases) {
        infos().set_current_page(c.page);
        auto lines = rows(c.store);
        ASSERT_GE(lines.size(), c.first_rows.size()) << c.store;
        for (std::size_t i = 0; i < c.first_rows.size(); ++i)
            EXPECT_EQ(lines[i], c.first_rows[i]) << c.store;
    }

    infos().set_current_page(6);
    EXPECT_EQ(
        rows("TreeView1Store", 1),
        (std::vector<std::string>{"Form0: f", "q = v", "text", "MaxLen=5", "go = Go", "submit"}));
    auto* tree = widget<Gtk::TreeView>("TreeView1");
    EXPECT_TRUE(tree->row_expanded(Gtk::TreePath("0:0"))) << "the first form is open to its leaves";
    Glib::RefPtr<Gdk::Pixbuf> picture;
    widget<Gtk::TreeStore>("TreeView1Store")->children().begin()->get_value(0, picture);
    EXPECT_TRUE(picture) << "a form node has its picture";

    // Back to the browser tabs and again to Document Info: the page last shown is refreshed from
    // the tab the user came from now.
    user_switch_to(1);
    show_document_info();
    EXPECT_EQ(infos().get_current_page(), 6);
    EXPECT_TRUE(rows("TreeView1Store", 1).empty()) << "page B has no forms";
    infos().set_current_page(2);
    EXPECT_EQ(rows("LbLinksStore"), std::vector<std::string>{server.url("/page_c.html")});
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DocumentInfoTest, AClosedTabLeavesTheViewsAsTheyWere) {
    window->CreateBrowserTab(server.url("/page_b.html"), "Other");
    show_document_info();
    infos().set_current_page(2);
    const auto shown = rows("LbLinksStore");
    ASSERT_EQ(shown, std::vector<std::string>{server.url("/page_c.html")});
    user_switch_to(1);
    window->CloseTab1Click();
    // The tab after the closed one comes forward: Document Info, with no browser to read.
    ASSERT_EQ(caption(active_index()), "Document Info");
    for (int page : {0, 3, 2})
        infos().set_current_page(page);
    EXPECT_EQ(rows("LbLinksStore"), shown);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DocumentInfoTest, ALongListFilledAgainMeanwhileShowsEachLineOnce) {
    // Long enough to be filled in slices, between which the window takes events. Collecting
    // them may take seconds on a busy machine: that is no hang here.
    HangBound bound(30s);
    constexpr int kLinks = 25'000;
    std::string page = "<!DOCTYPE html><body>";
    for (int i = 0; i < kLinks; ++i)
        page.append("<a href=\"/l").append(std::to_string(i)).append("\">l</a>");
    server.route("/many.html", [&](const Request&) { return Response{.body = page}; });
    load(main_browser(), server.url("/many.html"));
    show_document_info();
    // The view is refreshed again while its first fill is under way.
    auto* store = widget<Gtk::ListStore>("LbLinksStore");
    bool refreshed = false;
    auto inserted = store->signal_row_inserted().connect([&](const Gtk::TreePath& path,
                                                             const Gtk::TreeIter&) {
        if (!refreshed && path[0] == 9'999) {
            refreshed = true;
            Glib::signal_timeout().connect_once([this] { window->PageControlInfosChange(); }, 0);
        }
    });
    infos().set_current_page(2);
    inserted.disconnect();
    ASSERT_TRUE(refreshed);
    const auto shown = rows("LbLinksStore");
    ASSERT_EQ(shown.size(), std::size_t{kLinks});
    EXPECT_EQ(shown.back(), server.url("/l24999"));
    EXPECT_EQ(widget<Gtk::TreeView>("LbLinks")->get_model()->children().size(),
              std::size_t{kLinks});
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST(ListFilterMatch, IgnoresLetterCaseInAnyScript) {
    struct Case {
        const char* line;
        const char* typed;
        bool kept;
    } cases[] = {
        {"http://Example.COM/Path", "example.com/p", true},
        {"http://example.com/path", "EXAMPLE", true},
        {"http://example.com/path", "", true},
        {"http://example.com/path", "paths", false},
        {"Žluťoučký KŮŇ", "kůň", true},
        {"http://example.com/ŽLUŤ", "žluť", true},
        {"http://example.com/ŽLUŤ", "Z", false}, // no accent folding: Ž is not Z
        {"STRASSE", "straße", true},             // Unicode folds ß to ss
        {"Straße", "STRASSE", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contains_ignoring_case(c.line, fold_case(c.typed)), c.kept)
            << c.line << " / " << c.typed;
}

TEST_F(DocumentInfoTest, TheFilterKeepsTheLinesThatContainTheTextTyped) {
    load(main_browser(), server.url("/dump.html"));
    show_document_info();
    infos().set_current_page(2);
    auto* links = widget<Gtk::TreeView>("LbLinks");
    auto* filter = widget<Gtk::SearchEntry>("LbLinksFilter");
    auto* count = widget<Gtk::Label>("LbLinksFilterCount");
    auto shown = [&] {
        std::vector<std::string> lines;
        links->get_model()->foreach_iter([&](const Gtk::TreeIter& row) {
            Glib::ustring text;
            row->get_value(0, text);
            lines.push_back(text);
            return false;
        });
        return lines;
    };
    // The links of the page, then those of its frame.
    const std::vector<std::string> all{server.url("/page_a.html"), "http://example.invalid/x",
                                       server.url("/page_c.html")};
    ASSERT_EQ(shown(), all);
    EXPECT_EQ(count->get_text(), "3 of 3");

    // Typed as a user does, in letters of the other case.
    ASSERT_TRUE(xdo::focus(window->gobj()));
    filter->grab_focus();
    xdo::type("INVALID");
    EXPECT_EQ(shown(), std::vector<std::string>{"http://example.invalid/x"});
    EXPECT_EQ(count->get_text(), "1 of 3");
    // The list's own lines stay whole: copying and --dump see them all.
    EXPECT_EQ(rows("LbLinksStore"), all);

    // The text stays and filters the lines of the next page.
    user_switch_to(0);
    load(main_browser(), server.url("/page_b.html"));
    show_document_info();
    ASSERT_EQ(infos().get_current_page(), 2);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(count->get_text(), "0 of 1");

    filter->grab_focus();
    xdo::key("Escape");
    EXPECT_EQ(filter->get_text(), "");
    EXPECT_EQ(shown(), std::vector<std::string>{server.url("/page_c.html")});
    EXPECT_EQ(count->get_text(), "1 of 1");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DocumentInfoTest, EnterOnALineOpensItsAddressInANewTab) {
    load(main_browser(), server.url("/dump.html"));
    show_document_info();
    const int tabs = tab_count();
    // A picture's local copy is no address to open: nothing happens.
    infos().set_current_page(4);
    auto* images = widget<Gtk::TreeView>("lbImages");
    images->row_activated(Gtk::TreePath("1"), *images->get_column(0));
    EXPECT_EQ(tab_count(), tabs);

    infos().set_current_page(2);
    auto* links = widget<Gtk::TreeView>("LbLinks");
    ASSERT_TRUE(xdo::focus(window->gobj()));
    links->grab_focus();
    links->set_cursor(Gtk::TreePath("0"));
    xdo::key("Return");
    ASSERT_TRUE(run_until([&] { return tab_count() == tabs + 1; }));
    auto opened =
        window->BrowserOfPage(widget<Gtk::Notebook>("PageControl")->get_nth_page(active_index()));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(run_until([&] { return opened->LocationURL() == server.url("/page_a.html"); }));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DocumentInfoTest, ControlCCopiesTheSelectedLines) {
    load(main_browser(), server.url("/dump.html"));
    show_document_info();
    infos().set_current_page(2);
    auto* links = widget<Gtk::TreeView>("LbLinks");
    ASSERT_TRUE(xdo::focus(window->gobj()));
    links->grab_focus();
    links->get_selection()->select(Gtk::TreePath("0"));
    links->get_selection()->select(Gtk::TreePath("1"));
    Gtk::Clipboard::get()->set_text("before");
    xdo::key("ctrl+c");
    const std::string expected = server.url("/page_a.html") + "\nhttp://example.invalid/x";
    EXPECT_TRUE(run_until([&] { return Gtk::Clipboard::get()->wait_for_text() == expected; }))
        << Gtk::Clipboard::get()->wait_for_text();
}

} // namespace
} // namespace testing_support
