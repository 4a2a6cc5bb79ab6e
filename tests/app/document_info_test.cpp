// The Document Info tab: which page of the panel is refreshed, from which browser, into which
// view, and what a user can take out of the views.

#include "app/document_views.h"
#include "app/list_filter.h"
#include "app_fixture.h"
#include "support/dialog_answers.h"
#include "support/hang_bound.h"
#include "support/windows.h"
#include "support/xdo.h"

#include "wbfuncs/url_cache.h"

#include <glib/gstdio.h>
#include <gtkmm/clipboard.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

class DocumentInfoTest : public AppTest {
protected:
    Gtk::Notebook& infos() { return *widget<Gtk::Notebook>("PageControlInfos"); }
    // Shows the Document Info tab as a user does, coming from the active browser tab.
    void show_document_info() {
        for (int i = 0; i < tab_count(); ++i)
            if (caption(i) == "Document Info")
                user_switch_to(i);
    }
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
    // Right-clicks a line of a list as a user does; returns the menu that came up.
    GtkMenuShell* menu_of_line(const std::string& list_id, const char* path) {
        auto* list = widget<Gtk::TreeView>(list_id);
        // The list lays out its rows when the main loop is idle.
        run_for(50ms);
        Gdk::Rectangle cell;
        list->get_cell_area(Gtk::TreePath(path), *list->get_column(0), cell);
        int x = 0;
        int y = 0;
        list->convert_bin_window_to_widget_coords(cell.get_x() + 5, cell.get_y() + 3, x, y);
        xdo::right_click(GTK_WIDGET(list->gobj()), x, y);
        return shown_menu(GTK_WIDGET(list->gobj()));
    }
    // The menu attached to the widget while it is shown (the text views make theirs once).
    GtkMenuShell* shown_menu(GtkWidget* widget) {
        GtkMenuShell* shown = nullptr;
        run_until([&] {
            for (GList* m = gtk_menu_get_for_attach_widget(widget); m; m = m->next)
                if (gtk_widget_get_mapped(GTK_WIDGET(m->data)))
                    shown = GTK_MENU_SHELL(m->data);
            return shown != nullptr;
        });
        return shown;
    }
    // The labels of the menu's items, a disabled one in brackets.
    static std::vector<std::string> labels(GtkMenuShell* menu) {
        std::vector<std::string> shown;
        g_autoptr(GList) items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = items; i; i = i->next) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            if (!label || !*label)
                continue;
            bool enabled = gtk_widget_get_sensitive(GTK_WIDGET(i->data));
            shown.push_back(enabled ? label : "[" + std::string(label) + "]");
        }
        return shown;
    }
    // Chooses the item as a user does: the menu goes, then the item acts.
    static void choose(GtkMenuShell* menu, const std::string& label) {
        g_autoptr(GList) items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = items; i; i = i->next)
            if (const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
                text && text == label) {
                gtk_menu_shell_activate_item(menu, GTK_WIDGET(i->data), TRUE);
                return;
            }
        ADD_FAILURE() << "no item " << label;
    }
    static std::string clipboard() { return Gtk::Clipboard::get()->wait_for_text(); }
    static std::string file_text(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A folder of the test's own, empty.
    std::filesystem::path empty_folder(const std::string& name) {
        auto dir = std::filesystem::temp_directory_path() /
                   ("zelvane-info-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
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

// What each list's menu offers for a line, and that each item acts on that line.
TEST_F(DocumentInfoTest, TheMenuOfALineOpensCopiesAndSavesWhatItNames) {
    load(main_browser(), server.url("/dump.html"));
    show_document_info();
    struct Case {
        int page;
        const char* list;
        const char* line;
        std::vector<std::string> items;
    } cases[] = {
        {2,
         "LbLinks",
         "1",
         {"Open", "Open in New Tab", "Copy Address", "Copy All", "Save As Text..."}},
        {3,
         "LbFrames",
         "0",
         {"Open", "Open in New Tab", "Copy Address", "Copy All", "Save As Text..."}},
        // The local copy's line stands for its picture.
        {4,
         "lbImages",
         "1",
         {"Open Picture in New Tab", "Save Picture As...", "Copy Address", "Copy All",
          "Save As Text..."}},
        {5, "LbFields", "0", {"Copy All", "Save As Text..."}},
    };
    ASSERT_TRUE(xdo::focus(window->gobj()));
    for (const Case& c : cases) {
        infos().set_current_page(c.page);
        GtkMenuShell* menu = menu_of_line(c.list, c.line);
        ASSERT_TRUE(menu) << c.list;
        EXPECT_EQ(labels(menu), c.items) << c.list;
        gtk_menu_shell_deactivate(menu);
    }

    // Copy Address takes the line's own address, also one that is not opened here.
    infos().set_current_page(2);
    choose(menu_of_line("LbLinks", "1"), "Copy Address");
    EXPECT_TRUE(run_until([&] { return clipboard() == "http://example.invalid/x"; }))
        << clipboard();
    infos().set_current_page(4);
    choose(menu_of_line("lbImages", "1"), "Copy Address");
    EXPECT_TRUE(run_until([&] { return clipboard() == server.url("/pixel.png"); })) << clipboard();

    // Save Picture As writes the copy the cache holds, under the picture's own name, and asks
    // the server for nothing.
    auto dir = empty_folder("picture");
    const int requests = server.request_count("/pixel.png");
    {
        DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
            fill_save_as(dialog, {dir, "", ""});
            press_until_taken(dialog, GTK_RESPONSE_ACCEPT);
        });
        choose(menu_of_line("lbImages", "0"), "Save Picture As...");
        EXPECT_EQ(user.seen(), 1);
    }
    EXPECT_EQ(file_text(dir / "pixel.png"),
              file_text(std::filesystem::path(ZELVANE_FIXTURES_DIR) / "pixel.png"));
    EXPECT_EQ(server.request_count("/pixel.png"), requests);
    std::filesystem::remove_all(dir);

    // Open in New Tab, and Open in the tab the page came from.
    infos().set_current_page(2);
    const int tabs = tab_count();
    choose(menu_of_line("LbLinks", "0"), "Open in New Tab");
    ASSERT_EQ(tab_count(), tabs + 1);
    auto opened =
        window->BrowserOfPage(widget<Gtk::Notebook>("PageControl")->get_nth_page(active_index()));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(run_until([&] { return opened->LocationURL() == server.url("/page_a.html"); }));
    user_switch_to(0);
    show_document_info();
    infos().set_current_page(3);
    choose(menu_of_line("LbFrames", "0"), "Open");
    EXPECT_EQ(active_index(), 0);
    EXPECT_TRUE(
        run_until([&] { return main_browser()->LocationURL() == server.url("/page_b.html"); }));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Selecting a picture's line shows the picture from its cached copy, with what it is; a
// picture without a copy, or whose copy is no picture, says so. Nothing is asked again.
TEST_F(DocumentInfoTest, TheLineSelectedShowsItsPictureFromTheCache) {
    // Two frames of one pixel each, shown in turn.
    const std::string animated(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
        "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
        "\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
        "\x02\x02\x44\x01\x00"
        "\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
        "\x02\x02\x4c\x01\x00\x3b",
        85);
    const std::string pixel = file_text(std::filesystem::path(ZELVANE_FIXTURES_DIR) / "pixel.png");
    server.route("/moving.gif", [&](const Request&) {
        return Response{.content_type = "image/gif", .body = animated};
    });
    server.route("/private.png", [&](const Request&) {
        return Response{
            .content_type = "image/png", .body = pixel, .headers = {{"Cache-Control", "no-store"}}};
    });
    // A srcset of 3,000 candidates, the first with an address of 5,000 characters.
    std::string srcset = "long" + std::string(5000, 'x') + ".png 1x";
    for (int i = 0; i < 2999; ++i)
        srcset += ", c" + std::to_string(i) + ".png " + std::to_string(i + 2) + "x";
    server.route("/broken.png", [](const Request&) {
        return Response{.content_type = "image/png", .body = "not a picture"};
    });
    server.route("/pictures.html", [&srcset](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><img src=pixel.png><img src=moving.gif>"
                                "<img src=private.png>"
                                "<picture><source srcset=pixel.png><img src=never.png></picture>"
                                "<img src=many.png srcset=\"" +
                                srcset + "\"><img src=missing.png><img src=broken.png>"};
    });
    load(main_browser(), server.url("/pictures.html"));
    show_document_info();
    infos().set_current_page(4);
    const std::size_t requests = server.requests().size();
    auto* images = widget<Gtk::TreeView>("lbImages");
    auto* picture = widget<Gtk::Image>("lbImagesPicture");
    auto* details = widget<Gtk::Label>("lbImagesPictureInfo");
    auto* save = widget<Gtk::Button>("lbImagesSavePicture");
    struct Case {
        const char* line; // either of the picture's two lines
        Gtk::ImageType shown;
        std::string details;
    } cases[] = {
        {"0", Gtk::IMAGE_PIXBUF,
         "16 \u00d7 16 pixels, " + std::to_string(pixel.size()) + " bytes, image/png\n" +
             server.url("/pixel.png") + "\nShown: " + server.url("/pixel.png")},
        {"3", Gtk::IMAGE_ANIMATION,
         "1 \u00d7 1 pixels, 85 bytes, image/gif\n" + server.url("/moving.gif") +
             "\nShown: " + server.url("/moving.gif")},
        // Why it has no copy, where the session saw it.
        {"4", Gtk::IMAGE_EMPTY,
         server.url("/private.png") +
             "\nNot kept in Zelvane's URL cache: the server's answer said \u201cCache-Control: "
             "no-store\u201d, which lets no cache keep it.\nShown: " +
             server.url("/private.png")},
        {"10", Gtk::IMAGE_EMPTY,
         server.url("/missing.png") +
             "\nNot kept in Zelvane's URL cache: the server answered \u201c404 Not "
             "Found\u201d, not with the picture.\nShown: " +
             server.url("/missing.png")},
        {"13", Gtk::IMAGE_EMPTY,
         server.url("/broken.png") +
             "\nNot kept in Zelvane's URL cache: the engine no longer held its bytes when they "
             "were asked for, as it does with a picture it cannot decode.\nShown: " +
             server.url("/broken.png")},
        // The page showed its <picture>'s source, not the address listed.
        {"7", Gtk::IMAGE_EMPTY,
         server.url("/never.png") +
             "\nNot in Zelvane's URL cache: Zelvane saw no load of it since it started or its "
             "cache was emptied (the engine kept no copy, or the page did not load it). It is "
             "not asked of the network again to show it here.\nThe page shows another picture "
             "in its place (below): this one may never have been loaded.\n"
             "Shown: " +
             server.url("/pixel.png") + "\n<source>: " + server.url("/pixel.png")},
    };
    for (const Case& c : cases) {
        images->get_selection()->unselect_all();
        images->get_selection()->select(Gtk::TreePath(c.line));
        EXPECT_EQ(picture->get_storage_type(), c.shown) << c.line;
        EXPECT_EQ(details->get_text().raw(), c.details) << c.line;
        EXPECT_EQ(save->get_sensitive(), c.shown != Gtk::IMAGE_EMPTY) << c.line;
    }

    // A page's thousands of candidates: the first lines, cut short, and what was left out (the
    // page shows the first candidate, not the address listed).
    images->get_selection()->unselect_all();
    images->get_selection()->select(Gtk::TreePath("8"));
    std::vector<Glib::ustring> lines;
    std::istringstream text(details->get_text().raw());
    for (std::string line; std::getline(text, line);)
        lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 2U + 40U + 1U) << details->get_text();
    const std::string cut = std::string(server.url("/long")) + std::string(300, 'x');
    for (const char* head : {"Shown: ", "srcset: "}) {
        const Glib::ustring& line = lines[head[0] == 'S' ? 3 : 4];
        EXPECT_TRUE(line.raw().starts_with(head + cut)) << line;
        EXPECT_EQ(line.size(), 401U) << line;
        EXPECT_TRUE(line.raw().ends_with("x\u2026")) << line;
    }
    EXPECT_EQ(lines[5], "srcset: " + server.url("/c0.png") + " 2x");
    EXPECT_EQ(lines.back(), "(2962 more lines not shown)");

    // The button saves the picture selected, as the menu does.
    images->get_selection()->unselect_all();
    images->get_selection()->select(Gtk::TreePath("2"));
    auto dir = empty_folder("preview");
    {
        DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
            fill_save_as(dialog, {dir, "", ""});
            press_until_taken(dialog, GTK_RESPONSE_ACCEPT);
        });
        save->clicked();
        EXPECT_EQ(user.seen(), 1);
    }
    EXPECT_EQ(file_text(dir / "moving.gif"), animated);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(server.requests().size(), requests);

    // A copy that is no picture at all.
    Gtk::TreePath first("0");
    Glib::ustring local;
    widget<Gtk::ListStore>("lbImagesStore")->get_iter("1")->get_value(0, local);
    std::ofstream(local.substr(8), std::ios::trunc) << "not a picture";
    images->get_selection()->unselect_all();
    images->get_selection()->select(first);
    EXPECT_EQ(picture->get_storage_type(), Gtk::IMAGE_EMPTY);
    EXPECT_EQ(details->get_text(), server.url("/pixel.png") +
                                       "\n13 bytes in the URL cache, not in a picture format "
                                       "Zelvane can show.\nShown: " +
                                       server.url("/pixel.png"));

    // A copy whose header announces 30,000 x 30,000 pixels is not decoded at all.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xffffffffU;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
        }
        return c ^ 0xffffffffU;
    };
    auto big_endian = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    const std::string header =
        "IHDR" + big_endian(30'000) + big_endian(30'000) + std::string("\x08\x00\x00\x00\x00", 5);
    std::ofstream(local.substr(8), std::ios::trunc | std::ios::binary)
        << "\x89PNG\r\n\x1a\n"
        << big_endian(13) << header << big_endian(crc(header)) << big_endian(0) << "IDAT"
        << big_endian(crc("IDAT")) << big_endian(0) << "IEND" << big_endian(crc("IEND"));
    images->get_selection()->unselect_all();
    images->get_selection()->select(first);
    EXPECT_EQ(picture->get_storage_type(), Gtk::IMAGE_EMPTY);
    EXPECT_TRUE(details->get_text().raw().ends_with("Too large to show here.\nShown: " +
                                                    server.url("/pixel.png")))
        << details->get_text();
    EXPECT_TRUE(details->get_text().raw().starts_with("30000 \u00d7 30000 pixels"))
        << details->get_text();

    images->get_selection()->unselect_all();
    EXPECT_EQ(details->get_text(), "Select a picture's line to see it here.");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A picture whose copy is still on its way says so, and shows once it has come: no second
// request.
TEST_F(DocumentInfoTest, APictureOnItsWayShowsOnceItHasCome) {
    const std::string pixel = file_text(std::filesystem::path(ZELVANE_FIXTURES_DIR) / "pixel.png");
    server.route("/held.png", [&pixel](const Request&) {
        return Response{.content_type = "image/png", .body = pixel, .delay = 60s};
    });
    server.route("/held.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><img src=held.png>"};
    });
    main_browser()->Navigate(server.url("/held.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/held.png") == 1; }));
    show_document_info();
    infos().set_current_page(4);
    auto* images = widget<Gtk::TreeView>("lbImages");
    auto* picture = widget<Gtk::Image>("lbImagesPicture");
    auto* details = widget<Gtk::Label>("lbImagesPictureInfo");
    auto* save = widget<Gtk::Button>("lbImagesSavePicture");
    ASSERT_EQ(rows("lbImagesStore"),
              (std::vector<std::string>{"--url  :" + server.url("/held.png"), "--local:"}));
    images->get_selection()->select(Gtk::TreePath("1"));
    EXPECT_EQ(picture->get_storage_type(), Gtk::IMAGE_EMPTY);
    EXPECT_TRUE(details->get_text().raw().starts_with(
        server.url("/held.png") +
        "\nNot in Zelvane's URL cache yet: the page is still loading it. It is shown here once "
        "it has come.\n"))
        << details->get_text();
    EXPECT_FALSE(save->get_sensitive());

    server.release_delayed();
    EXPECT_TRUE(run_until([&] { return picture->get_storage_type() == Gtk::IMAGE_PIXBUF; }));
    EXPECT_TRUE(details->get_text().raw().starts_with(
        "16 \u00d7 16 pixels, " + std::to_string(pixel.size()) + " bytes, image/png\n" +
        server.url("/held.png") + "\nIts copy came after the list was made.\n"))
        << details->get_text();
    EXPECT_TRUE(save->get_sensitive());
    EXPECT_EQ(server.request_count("/held.png"), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Copy All and Save As Text give a whole view, filtered lines too, in the lines `zelvane --dump`
// prints for it; the file is named after the page's host and the view.
TEST_F(DocumentInfoTest, AWholeViewIsCopiedAndSavedAsTheDumpPrintsIt) {
    load(main_browser(), server.url("/dump.html"));
    show_document_info();
    auto browser = main_browser();
    auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    };
    std::vector<std::string> lines;
    ObjectTreeLines tree;
    wbfuncs::FillObjectTree(tree, browser);
    struct Case {
        int page;
        const char* view;
        std::string expected;
    } cases[] = {
        {0, "source", wbfuncs::GetDocumentSource(browser->Document())},
        {1, "text", (wbfuncs::GetDocumentPlainText(browser, lines), joined(lines))},
        {2, "links", (wbfuncs::GetDocumentLinks(browser, lines), joined(lines))},
        {3, "frames", (CollectFrameUrls(browser, lines), joined(lines))},
        {4, "images",
         (wbfuncs::GetDocumentImages(browser, lines, wbfuncs::FindInUrlCache), joined(lines))},
        {5, "fields", (wbfuncs::GetDocumentFields(browser, lines), joined(lines))},
        {6, "objects", joined(tree.Lines())},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.expected.empty()) << c.view;
        infos().set_current_page(c.page);
        Gtk::Clipboard::get()->set_text("before");
        window->CopyDocumentInfoView(c.page);
        // GTK's clipboard hands text over with LF line ends; the saved file keeps the CR LF.
        std::string pasted = c.expected;
        for (auto at = pasted.find("\r\n"); at != std::string::npos; at = pasted.find("\r\n", at))
            pasted.erase(at, 1);
        EXPECT_EQ(clipboard(), pasted) << c.view;
    }

    // A filter hides lines from the eye, not from the copy.
    infos().set_current_page(2);
    widget<Gtk::SearchEntry>("LbLinksFilter")->set_text("invalid");
    ASSERT_TRUE(run_until(
        [&] { return widget<Gtk::Label>("LbLinksFilterCount")->get_text() == "1 of 3"; }));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    choose(menu_of_line("LbLinks", "0"), "Copy All");
    EXPECT_TRUE(run_until([&] { return clipboard() == cases[2].expected; })) << clipboard();

    // The text views' own menu has both too.
    infos().set_current_page(0);
    auto* source = widget<Gtk::TextView>("SourceEdit");
    xdo::right_click(GTK_WIDGET(source->gobj()), 20, 20);
    GtkMenuShell* menu = shown_menu(GTK_WIDGET(source->gobj()));
    ASSERT_TRUE(menu);
    auto items = labels(menu);
    EXPECT_EQ(std::vector<std::string>(items.end() - 2, items.end()),
              (std::vector<std::string>{"Copy All", "Save As Text..."}));

    auto dir = empty_folder("views");
    DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
        fill_save_as(dialog, {dir, "", ""});
        press_until_taken(dialog, GTK_RESPONSE_ACCEPT);
    });
    choose(menu, "Save As Text...");
    EXPECT_EQ(file_text(dir / "127.0.0.1-source.txt"), cases[0].expected);
    window->SaveDocumentInfoView(6);
    EXPECT_EQ(file_text(dir / "127.0.0.1-objects.txt"), cases[6].expected);
    EXPECT_EQ(user.seen(), 2);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace testing_support
