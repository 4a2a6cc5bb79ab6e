// Changing the Favorites folder: writing shortcuts, the Organize Favorites changes, bookmark files
// and the two dialogs.

#include "support/dialog_answers.h"
#include "support/folders.h"
#include "support/recorded_messages.h"
#include "support/windows.h"
#include "support/xdo.h"

#include "base/errors.h"
#include "base/ini_file.h"
#include "places/add_favorite_dialog.h"
#include "places/bookmark_html.h"
#include "places/favorites_files.h"
#include "places/organize_favorites_dialog.h"
#include "places/shell_ui_helper.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>

#include <optional>

namespace testing_support {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// Reads the address back through the INI reader, so a test sees the value as a reader of the
// favorite would, not the raw bytes of the file.
std::string url_in(const fs::path& file) {
    return IniFile::Load(file.string()).ReadString("InternetShortcut", "URL");
}

// The folder's tree as "folder/" and "file" lines, sorted.
std::vector<std::string> tree(const fs::path& root) {
    // Paths are taken relative to the root so that trees in different folders can be compared.
    // Directory iteration has no fixed order, hence the sort.
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        lines.push_back(fs::relative(entry.path(), root).string() +
                        (entry.is_directory() ? "/" : ""));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A slash becomes a space, but a backslash is an ordinary character in a file name here and stays.
// Leading dots go, which keeps a favorite from becoming a hidden file, and a name with nothing
// left becomes "Untitled".
TEST(FavoriteFileName, MakesSafeFileNames) {
    struct Case {
        std::string name;
        std::string file;
    } cases[] = {
        {"Example Domain", "Example Domain"},
        {"a/b\\c", "a b\\c"},
        {"..hidden", "hidden"},
        {"  . ", "Untitled"},
        {"", "Untitled"},
        {"tab\there\nline", "tab here line"},
        {"Grüße", "Grüße"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FavoriteFileName(c.name), c.file) << c.name;
    // The limit is in bytes: 150 times a two-byte letter is 300 bytes, to be cut to 200 or less.
    // The validity check shows that the cut does not fall inside a letter.
    std::string long_name;
    for (int i = 0; i < 150; ++i)
        long_name += "é";
    std::string cut = FavoriteFileName(long_name);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_TRUE(g_utf8_validate(cut.c_str(), -1, nullptr));
}

TEST(WriteInternetShortcut, NeverOverwritesWithoutBeingTold) {
    auto folder = fresh_folder();
    auto file = folder / "Site.url";
    // A taken name is reported as a result the caller can act on, while a folder that does not
    // exist, as in the last line of this test, is an exception.
    EXPECT_EQ(WriteInternetShortcut(file, "http://one.example/", false), WriteResult::Written);
    EXPECT_EQ(read_file(file), "[InternetShortcut]\r\nURL=http://one.example/\r\n");
    EXPECT_EQ(WriteInternetShortcut(file, "http://two.example/", false), WriteResult::Exists);
    EXPECT_EQ(url_in(file), "http://one.example/");
    // The line break in the address must not reach the file, where "[x]" would start a section of
    // its own. It is removed, and the rest stays in the one URL value.
    EXPECT_EQ(WriteInternetShortcut(file, "http://two.example/\r\n[x]", true),
              WriteResult::Written);
    EXPECT_EQ(url_in(file), "http://two.example/[x]");
    // Checked after both a refused write and a replacing one.
    EXPECT_EQ(tree(folder), (std::vector<std::string>{"Site.url"})); // no temporary file left
    EXPECT_THROW(WriteInternetShortcut(folder / "missing" / "x.url", "http://a/", false), Error);
}

TEST(OrganizeFavorites, CreateRenameMoveAndTrash) {
    auto root = fresh_folder();
    write_url(root / "Site.url", "http://site.example/");
    write_url(root / "Other.url", "http://other.example/");
    fs::path news = CreateFavoritesFolder(root, "News");
    // A folder name already in use is an error, not a request to reuse the folder.
    EXPECT_THROW(CreateFavoritesFolder(root, "News"), Error);
    // The new name is given without an extension and the file keeps its ".url". A folder, renamed
    // further down, gets none.
    fs::path renamed = RenameFavorite(root / "Site.url", "My Site");
    EXPECT_EQ(renamed, root / "My Site.url");
    EXPECT_THROW(RenameFavorite(root / "Other.url", "My Site"), Error);
    // The path returned is the new place of the file. The old one no longer leads anywhere, so
    // later steps go on with the result.
    fs::path moved = MoveFavorite(renamed, news);
    EXPECT_EQ(url_in(moved), "http://site.example/");
    // A folder cannot be moved into itself.
    EXPECT_THROW(MoveFavorite(news, news), Error);
    // Takes the name freed by the move, so the next move meets a file of the same name in the
    // target. It must fail and leave both files as they were.
    write_url(root / "My Site.url", "http://clash.example/");
    EXPECT_THROW(MoveFavorite(root / "My Site.url", news), Error);
    EXPECT_EQ(url_in(news / "My Site.url"), "http://site.example/");
    EXPECT_EQ(RenameFavorite(news, "Daily News"), root / "Daily News");
    EXPECT_EQ(tree(root), (std::vector<std::string>{"Daily News/", "Daily News/My Site.url",
                                                    "My Site.url", "Other.url"}));
    ASSERT_TRUE(TrashFavorite(root / "Other.url"));
    EXPECT_FALSE(fs::exists(root / "Other.url"));
    // The file is looked for under the user's data directory, in the folder where the desktop
    // trash keeps its files.
    EXPECT_TRUE(fs::exists(fs::path(g_get_user_data_dir()) / "Trash" / "files" / "Other.url"));
}

TEST(OrganizeFavorites, DeletingALinkLeavesItsTarget) {
    auto root = fresh_folder();
    auto outside = fresh_folder("outside");
    write_file(outside / "keep.html", "x");
    // The favorite is a link to a folder with content. A recursive delete that followed it would
    // empty the folder outside.
    fs::create_directory_symlink(outside, root / "Outside");
    DeleteFavoritePermanently(root / "Outside");
    // The link itself is examined, not what it points to, so a link left behind would be noticed
    // whatever the state of its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "Outside")));
    EXPECT_TRUE(fs::exists(outside / "keep.html"));
}

TEST(Bookmarks, ExportAndImportKeepTreeTitlesAndAddresses) {
    auto root = fresh_folder();
    write_url(root / "Fish & Chips <best>.url", "http://food.example/?a=1&b=\"2\"");
    write_url(root / "Tools" / "Search.url", "https://search.example/");
    write_url(root / "Tools" / "Deep" / "Deeper.url", "https://deep.example/");
    // Neither this file, which has no address, nor the text file below is exported, so three links
    // remain of five files.
    write_file(root / "Tools" / "Broken.url", "no address here");
    write_file(root / "notes.txt", "not a favorite");
    BookmarkExport exported = ExportBookmarks(root);
    EXPECT_EQ(exported.links, 3);
    // The ampersand, quotes and angle brackets are escaped in both address and title. Left raw,
    // the quote would end the HREF early and "<best>" would read as a tag.
    EXPECT_NE(exported.html.find("<A HREF=\"http://food.example/?a=1&amp;b=&quot;2&quot;\">Fish "
                                 "&amp; Chips &lt;best&gt;</A>"),
              std::string::npos)
        << exported.html;
    EXPECT_NE(exported.html.find("<DT><H3>Tools</H3>"), std::string::npos);

    auto copy = fresh_folder("copy");
    BookmarkImport imported = ImportBookmarks(exported.html, copy);
    // Counts links only. The folders Tools and Deep are made on the way and are not part of the
    // three.
    EXPECT_EQ(imported.added, 3);
    EXPECT_EQ(imported.skipped, 0);
    EXPECT_EQ(tree(copy),
              (std::vector<std::string>{"Fish & Chips <best>.url", "Tools/", "Tools/Deep/",
                                        "Tools/Deep/Deeper.url", "Tools/Search.url"}));
    EXPECT_EQ(url_in(copy / "Fish & Chips <best>.url"), "http://food.example/?a=1&b=\"2\"");
    // Importing again never replaces: the new ones get numbered names.
    EXPECT_EQ(ImportBookmarks(exported.html, copy).added, 3);
    // The file already there keeps its name, and the newcomer gets the first free number, starting
    // from 2.
    EXPECT_EQ(url_in(copy / "Tools" / "Search (2).url"), "https://search.example/");
}

TEST(Bookmarks, ImportGoesOnPastBadEntries) {
    auto root = fresh_folder();
    // Three links have no usable address: one without HREF, one empty and one that is malformed.
    // The two good ones use single quotes and no quotes at all, and tag names come in either case.
    std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                       "<DT><A>No address</A>\n"
                       "<DT><A HREF=\"\">Empty</A>\n"
                       "<DT><A HREF=\"http://[bad\">Bad</A>\n"
                       "<DT><A HREF='https://ok.example/' ADD_DATE=\"1\">&#79;k &#x26; fine</A>\n"
                       "<DT><H3>../..</H3>\n<DL><p>\n"
                       "<DT><a href=https://inner.example/>Inner <b>bold</b></a>\n"
                       "</DL><p>\n</DL><p>\n";
    // One bad entry costs only itself: the links after it, and the folder with its own link, are
    // still read.
    BookmarkImport imported = ImportBookmarks(html, root);
    EXPECT_EQ(imported.added, 2);
    EXPECT_EQ(imported.skipped, 3);
    // Character references are decoded, 79 to "O" and hexadecimal 26 to "&". The folder title
    // "../.." is reduced to "Untitled", so nothing is written above the root, and the bold tags
    // vanish from the inner title.
    EXPECT_EQ(tree(root),
              (std::vector<std::string>{"Ok & fine.url", "Untitled/", "Untitled/Inner bold.url"}));
}

// The address saved is the one the favorite's file gives back: a NUL or another control character
// would cut or change it, and bytes of another code page would be read back as Windows-1252.
TEST(Bookmarks, ImportedAddressesReadBackAsGiven) {
    using namespace std::string_literals;
    // An empty saved value means that the entry must be skipped. The addresses are std::string
    // values, because a plain C string would end at the NUL that one case needs inside.
    struct Case {
        const char* name;
        std::string href;
        std::optional<std::string> saved;
    } cases[] = {
        {"plain", "https://plain.example/", "https://plain.example/"},
        {"blanks around", " \t https://spaced.example/ \n", "https://spaced.example/"},
        {"NUL inside", "https://n.example/\0x"s, std::nullopt},
        {"control character", "https://c.example/\x01", std::nullopt},
        {"not UTF-8", "https://x.example/caf\xE9", "https://x.example/caf%E9"},
        {"UTF-8", "https://x.example/caf\xC3\xA9", "https://x.example/caf\xC3\xA9"},
        {"Latin-1 escape", "https://x.example/caf%E9", "https://x.example/caf%E9"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the file name at "Link.url". In a shared one the second
        // link would be numbered.
        auto root = fresh_folder();
        BookmarkImport imported = ImportBookmarks("<DT><A HREF=\"" + c.href + "\">Link</A>", root);
        EXPECT_EQ(imported.added, c.saved ? 1 : 0) << c.name;
        if (c.saved) {
            EXPECT_EQ(url_in(root / "Link.url"), *c.saved) << c.name;
        }
    }
}

// A title that is left open ends where the next entry or list begins, never at a closing tag far
// down the file; descriptions are no part of titles.
TEST(Bookmarks, TitlesEndWhereTheNextEntryBegins) {
    auto root = fresh_folder();
    // Occupies the name of an entry in the fixture file, which therefore arrives as "One (2).url"
    // while this one stays.
    write_url(root / "One.url", "https://older.example/");
    BookmarkImport imported =
        ImportBookmarks(read_file(fs::path(ZELVANE_FIXTURES_DIR) / "bookmarks.html"), root);
    // Links and newly made folders are counted apart, and the summary below builds its first line
    // from both numbers.
    EXPECT_EQ(imported.added, 4);
    EXPECT_EQ(imported.folders, 2);
    EXPECT_EQ(tree(root), (std::vector<std::string>{
                              "One (2).url", "One.url", "Reading/", "Reading/News & more.url",
                              "Tools/", "Tools/Search here.url", "Two, never closed.url"}));
    EXPECT_EQ(url_in(root / "Reading" / "News & more.url"), "https://news.example/?a=1&b=2");
    // Each skipped entry is listed by title with the reason, so the user can find it in the
    // bookmark file.
    EXPECT_EQ(ImportSummary(imported), "Imported 4 favorites and 2 new folders.\n"
                                       "Skipped 2 entries:\n"
                                       "    No address (no usable address)\n"
                                       "    Bad (no usable address)");
    // Many links of one name are numbered on.
    std::string same;
    // The three links become "Home.url", "Home (2).url" and "Home (3).url" in that order, so the
    // last has the address with index 2.
    for (int i = 0; i < 3; ++i)
        same += "<DT><A HREF=\"https://home" + std::to_string(i) + ".example/\">Home</A>\n";
    EXPECT_EQ(ImportBookmarks(same, root).added, 3);
    EXPECT_EQ(url_in(root / "Home (3).url"), "https://home2.example/");
}

// The user types a whole name over the suggested one in the export's file chooser, as users do:
// the file gets the name typed, and ".html" only when that name has none.
TEST(BookmarkFileChooser, AddsTheExtensionOnlyToANameWithoutOne) {
    auto dir = fresh_folder();
    struct Case {
        const char* typed;
        const char* chosen;
    } cases[] = {
        {"exported.html", "exported.html"},
        {"exported", "exported.html"},
        {"list.htm", "list.htm"},
    };
    for (const Case& c : cases) {
        // The responder is set up before the chooser opens, since ChooseBookmarkFile returns only
        // once the dialog has been answered.
        DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), dir.c_str());
            // Keys go to the window that has the focus, so typing must wait for it. A failed
            // assertion here leaves only this callback, not the whole test.
            ASSERT_TRUE(xdo::focus(dialog));
            xdo::type(c.typed);
            press_until_taken(dialog, GTK_RESPONSE_OK);
        });
        EXPECT_EQ(ChooseBookmarkFile(nullptr, false), dir / c.chosen) << c.typed;
        // One chooser per case: as the final name is free, no second one is shown to confirm it.
        EXPECT_EQ(user.seen(), 1);
    }

    // The name with its extension exists: a second chooser proposes it, and GTK asks before
    // replacing it.
    std::ofstream(dir / "exported.html") << "kept";
    // Answers GTK's question about replacing the file with Cancel. Its count of dialogs seen also
    // tells the chooser callback below how far things have got.
    DialogResponder confirm("GtkMessageDialog", [](GtkWindow* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    int choosers = 0;
    DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        // The callback serves both choosers. The first gets the bare name, and the second is
        // expected to open with the completed one.
        if (++choosers == 1) {
            gtk_file_chooser_set_current_folder(chooser, dir.c_str());
            press_until_taken(dialog, [chooser] {
                // GTK completes a name in the folder to a file's: the user types it again.
                g_autofree char* name = gtk_file_chooser_get_current_name(chooser);
                if (std::string_view(name ? name : "") == "exported")
                    return GTK_RESPONSE_OK;
                gtk_file_chooser_set_current_name(chooser, "exported");
                // No response is sent on this try. OK goes out only on a later one, when the name
                // is found to be exactly "exported".
                return GTK_RESPONSE_NONE;
            });
            return;
        }
        g_autofree char* proposed = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(proposed, "exported.html");
        // OK is pressed until the question about replacing has appeared. After its Cancel the
        // chooser is still open, so it has to be cancelled as well, or the call would not return.
        press_until_taken(dialog, [&confirm] {
            return confirm.seen() == 0 ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
        });
    });
    // Giving up in the second chooser gives no path at all, not the name from the first one.
    EXPECT_EQ(ChooseBookmarkFile(nullptr, false), std::nullopt);
    EXPECT_EQ(choosers, 2);
    EXPECT_EQ(confirm.seen(), 1);
    EXPECT_EQ(read_file(dir / "exported.html"), "kept");
}

TEST(AddFavoriteDialog, FilesThePageInTheChosenFolder) {
    auto root = fresh_folder();
    fs::create_directories(root / "News");
    AddFavoriteDialog dialog(nullptr, "https://news.example/today", "Today's News", root);
    EXPECT_EQ(dialog.NameEntry.get_text(), "Today's News");
    // The target folder is chosen before saving, because Save files the page in the folder
    // selected at that moment.
    dialog.SelectFolder(root / "News");
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(url_in(root / "News" / "Today's News.url"), "https://news.example/today");

    // The slash does not make two levels: one folder named "Sport Football" appears inside the
    // selected News and becomes the new selection. That is why News is selected again before the
    // next save.
    dialog.CreateFolder("Sport/Football");
    EXPECT_EQ(dialog.SelectedFolder(), root / "News" / "Sport Football");
    dialog.SelectFolder(root / "News");
    // The user is asked through the program's one message interface.
    testing_support::RecordedMessages user;
    // The first Save already left a file of this name. Giving it another address makes it visible
    // whether the next saves keep or replace it.
    write_url(root / "News" / "Today's News.url", "https://older.example/");
    // The recorder's answer has not been set to yes at this point, so the question is declined and
    // Save reports that nothing was stored.
    EXPECT_FALSE(dialog.Save());
    EXPECT_EQ(url_in(root / "News" / "Today's News.url"), "https://older.example/");
    user.answer = true;
    EXPECT_TRUE(dialog.Save());
    EXPECT_EQ(url_in(root / "News" / "Today's News.url"), "https://news.example/today");
    const std::string question = "A favorite named \"Today's News\" already exists. Replace it?";
    // Each of the two clashing saves asks once, and the first save, which met no file, asked
    // nothing because the recorder came later.
    EXPECT_EQ(user.questions, (std::vector<std::string>{question, question}));
    EXPECT_TRUE(user.messages.empty());
}

TEST(OrganizeFavoritesDialog, CommandsWorkOnTheSelection) {
    auto root = fresh_folder();
    write_url(root / "Site.url", "http://site.example/");
    write_url(root / "Archive" / "Old.url", "http://old.example/");
    OrganizeFavoritesDialog dialog(nullptr, root);
    std::vector<std::string> answers;
    // Stands in for the text dialog and hands out the prepared answers in order. The list must not
    // be empty when a command asks, so it is filled just before each one.
    dialog.AskText = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        std::string next = answers.front();
        answers.erase(answers.begin());
        return next;
    };
    dialog.AskFolder = [&] { return std::optional<fs::path>(root / "Archive"); };
    dialog.Confirm = [](const std::string&) { return true; };

    ASSERT_TRUE(dialog.Select(root / "Site.url"));
    answers = {"Renamed"};
    dialog.RenameClick();
    // The selection follows the favorite to its new path after a rename and after a move. The next
    // command relies on this, as nothing is selected by hand in between.
    EXPECT_EQ(dialog.Selected(), root / "Renamed.url");
    dialog.MoveClick();
    EXPECT_EQ(dialog.Selected(), root / "Archive" / "Renamed.url");
    answers = {"Inner"};
    // The selection is a file in Archive, so the new folder is made in Archive and not at the
    // root.
    dialog.CreateFolderClick(); // beside the selected favorite
    EXPECT_EQ(dialog.Selected(), root / "Archive" / "Inner");
    ASSERT_TRUE(dialog.Select(root / "Archive" / "Old.url"));
    // Confirm is answered with yes, so the selected Old.url goes and its neighbours stay.
    dialog.DeleteClick();
    EXPECT_EQ(tree(root),
              (std::vector<std::string>{"Archive/", "Archive/Inner/", "Archive/Renamed.url"}));
}

// A folder of many favorites, as a bookmark file of links never closed leaves one: the tree shows
// every one, folders first, each list in the order of the names.
TEST(OrganizeFavoritesDialog, ShowsEveryFavoriteInOrder) {
    auto root = fresh_folder();
    // The folder is named so that it would come last by name alone. It must still stand first,
    // because folders go before favorites.
    std::string html =
        "<DT><H3>Zeta</H3><DL><p><DT><A HREF=\"https://in.example/\">Inner</A></DL><p>\n";
    // None of these links has a closing tag, so each title has to end where the next entry starts.
    // With the one inside the folder that makes 301.
    for (int i = 0; i < 300; ++i)
        html += "<DT><A HREF=\"https://site" + std::to_string(i) + ".example/\">Page " +
                std::to_string(i) + "\n";
    ASSERT_EQ(ImportBookmarks(html, root).added, 301);
    OrganizeFavoritesDialog dialog(nullptr, root);
    // Reads column 0, which holds the name shown, for the rows of one level. Rows further down
    // need a call of their own.
    auto names = [](const Gtk::TreeNodeChildren& rows) {
        std::vector<std::string> list;
        for (const auto& row : rows) {
            Glib::ustring name;
            row.get_value(0, name);
            list.push_back(name);
        }
        return list;
    };
    // Numbers in names are compared as numbers, so "Page 2" comes before "Page 10". A plain text
    // order would put "Page 10" right after "Page 1".
    std::vector<std::string> expected{"Zeta"};
    for (int i = 0; i < 300; ++i)
        expected.push_back("Page " + std::to_string(i));
    auto top = dialog.Tree.get_model()->children();
    EXPECT_EQ(names(top), expected);
    EXPECT_EQ(names(top.begin()->children()), std::vector<std::string>{"Inner"});
}

// Import and Export are two buttons of the dialog: the user chooses the file, the tree shows what
// came in, and a message tells what was added and what was skipped.
TEST(OrganizeFavoritesDialog, ImportAndExportButtons) {
    auto root = fresh_folder();
    write_url(root / "Site.url", "http://site.example/");
    auto exported = fresh_folder("exported") / "bookmarks.html";
    OrganizeFavoritesDialog dialog(nullptr, root);
    std::vector<bool> asked;
    // Replaces the file chooser and notes which direction was asked for: true is the import, which
    // reads the fixture file, and false is the export, which writes to the given path.
    dialog.ChooseBookmarkFile = [&](bool import) -> std::optional<fs::path> {
        asked.push_back(import);
        return import ? fs::path(ZELVANE_FIXTURES_DIR) / "bookmarks.html" : exported;
    };
    testing_support::RecordedMessages recorded;
    // A reference, not a copy, so messages that arrive after this line are seen too.
    const std::vector<testing_support::RecordedMessages::Message>& messages = recorded.messages;
    // Searches the dialog's widgets from a stack, starting with the dialog itself, and clicks the
    // first button with this label. Labels are compared in full, including the underscore that
    // marks the shortcut letter.
    auto click = [&](const std::string& label) {
        std::vector<Gtk::Widget*> widgets{&dialog};
        while (!widgets.empty()) {
            Gtk::Widget* widget = widgets.back();
            widgets.pop_back();
            // The button test comes before the container test, as a GTK button is itself a
            // container.
            if (auto* button = dynamic_cast<Gtk::Button*>(widget);
                button && button->get_label() == label) {
                button->clicked();
                return;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(widget))
                for (Gtk::Widget* child : container->get_children())
                    widgets.push_back(child);
        }
        ADD_FAILURE() << "no button " << label;
    };

    click("_Import...");
    // The selection works without reopening the dialog, so the tree has taken in the imported
    // files by the time the click returns.
    EXPECT_TRUE(dialog.Select(root / "Tools" / "Search here.url"));
    ASSERT_EQ(messages.size(), 1u);
    // Only the first line is compared in full, as the skipped entries follow it.
    EXPECT_EQ(messages[0].text.substr(0, messages[0].text.find('\n')),
              "Imported 4 favorites and 2 new folders.");
    EXPECT_NE(messages[0].text.find("No address (no usable address)"), std::string::npos);

    click("_Export...");
    ASSERT_EQ(messages.size(), 2u);
    // Five is the one favorite that was there before plus the four imported.
    EXPECT_EQ(messages[1].text, "Exported 5 favorites to " + exported.string() + ".");
    auto copy = fresh_folder("copy");
    // Importing the exported file into an empty folder must give the same tree again. No name
    // clashes there, so no file is numbered.
    EXPECT_EQ(ImportBookmarks(read_file(exported), copy).added, 5);
    EXPECT_EQ(tree(copy), tree(root));
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace testing_support
