// The commands of the control's own dialogs over real web views: which documents take which
// commands, printing to PDF with the kept page setup, print preview, saving, find.

#include "support/browser_fixture.h"
#include "support/dialog_answers.h"
#include "support/folders.h"
#include "support/page_script.h"
#include "support/pdf.h"
#include "support/windows.h"

#include "base/errors.h"
#include "base/settings.h"
#include "dialogs/dialog_commands.h"
#include "dialogs/print_operation.h"
#include "dialogs/print_setup.h"
#include "dialogs/save_page.h"
#include "engine/command_target.h"
#include "engine/web_view.h"

#include <gtk/gtkunixprint.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

namespace testing_support {
namespace {

using platform::Json;

std::filesystem::path temporary_folder() {
    auto dir = std::filesystem::path(g_get_user_cache_dir()) / "commands-test";
    std::filesystem::create_directories(dir);
    return dir;
}

// A browser whose commands include those of the control's own dialogs, as the program's.
class CommandsTest : public BrowserTest {
protected:
    CommandsTest() { platform::register_dialog_commands(); }
};

TEST_F(CommandsTest, EveryDocumentHasACommandTargetOfTheStandardAndBrowserGroupCommands) {
    load(server.url("/data.xml"));
    auto document = browser->Document();
    ASSERT_TRUE(document.has_value());
    ASSERT_FALSE(document->query_html_document()) << "an XML file is no HTML document";
    auto target = document->query_command_target();
    ASSERT_TRUE(target.has_value());

    struct Case {
        const platform::CommandGroup* group;
        unsigned id;
        unsigned status;
    } cases[] = {
        {nullptr, platform::OLECMDID_PRINT,
         platform::OLECMDF_SUPPORTED | platform::OLECMDF_ENABLED},
        {nullptr, platform::OLECMDID_COPY, platform::OLECMDF_SUPPORTED | platform::OLECMDF_ENABLED},
        {nullptr, 99, 0},
        {&platform::CGID_WebBrowser, platform::HTMLID_FIND,
         platform::OLECMDF_SUPPORTED | platform::OLECMDF_ENABLED},
        {&platform::CGID_WebBrowser, 99, 0},
    };
    for (const Case& c : cases) {
        platform::OLECMD command{c.id, 0};
        EXPECT_EQ(target->QueryStatus(c.group, command), platform::S_OK) << c.id;
        EXPECT_EQ(command.cmdf, c.status) << c.id;
    }
    Json input;
    Json output;
    platform::CommandGroup other{"{00000000-0000-0000-0000-000000000000}"};
    EXPECT_EQ(target->Exec(&other, 1, 0, input, output), platform::OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(target->Exec(nullptr, 99, 0, input, output), platform::OLECMDERR_E_NOTSUPPORTED);

    // Once its browser is gone the document has no command target left.
    browser->Close();
    browser = platform::WebBrowser::create();
    window.add(browser->widget());
    EXPECT_EQ(target->Exec(nullptr, platform::OLECMDID_COPY, 0, input, output),
              platform::OLECMDERR_E_DISABLED);
}

TEST_F(CommandsTest, PageSetupChosenInTheDialogHoldsForLaterPrints) {
    // Only the file printer: CUPS would look for printers on a system bus this machine lacks.
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    load(server.url("/hello.html"));
    auto pdf = temporary_folder() / "setup.pdf";
    platform::print_to_pdf(platform::web_view_of(*browser), pdf.string());
    auto portrait = pdf_page_size(read_file(pdf));
    ASSERT_GT(portrait.second, portrait.first) << read_file(pdf).substr(0, 200);

    {
        // GTK's page setup dialog, answered as a user would: landscape, then OK.
        DialogResponder user("GtkPageSetupUnixDialog", [](GtkWindow* dialog) {
            g_autoptr(GtkPageSetup) landscape = gtk_page_setup_new();
            gtk_page_setup_set_orientation(landscape, GTK_PAGE_ORIENTATION_LANDSCAPE);
            gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog),
                                                      landscape);
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        });
        browser->ExecWB(platform::OLECMDID_PAGESETUP, platform::OLECMDEXECOPT_PROMPTUSER);
        EXPECT_EQ(user.seen(), 1);
    }
    platform::print_to_pdf(platform::web_view_of(*browser), pdf.string());
    auto landscape = pdf_page_size(read_file(pdf));
    EXPECT_GT(landscape.first, landscape.second);

    // A cancelled dialog keeps the setup; the command says so.
    DialogResponder cancel("GtkPageSetupUnixDialog", [](GtkWindow* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    EXPECT_THROW(browser->ExecWB(platform::OLECMDID_PAGESETUP, platform::OLECMDEXECOPT_PROMPTUSER),
                 platform::Error);
    EXPECT_EQ(gtk_page_setup_get_orientation(platform::kept_page_setup()),
              GTK_PAGE_ORIENTATION_LANDSCAPE);
    g_autoptr(GtkPageSetup) standard = gtk_page_setup_new();
    platform::keep_page_setup(standard);
}

TEST_F(CommandsTest, PrintDialogPrintsWhatTheUserChoseOrNothing) {
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    load(server.url("/hello.html"));
    auto pdf = temporary_folder() / "printed.pdf";
    std::filesystem::remove(pdf);
    g_autoptr(GtkPrintSettings) to_file = gtk_print_settings_new();
    gtk_print_settings_set_printer(to_file, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(to_file, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(to_file, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    platform::keep_print_settings(to_file);

    using Outcome = platform::PrintOperation::Outcome;
    struct Case {
        GtkResponseType answer;
        Outcome outcome;
        bool printed;
    } cases[] = {
        {GTK_RESPONSE_CANCEL, Outcome::Cancelled, false},
        {GTK_RESPONSE_OK, Outcome::Printed, true},
    };
    for (const Case& c : cases) {
        // GTK's print dialog, answered once it has found the printer the settings name.
        DialogResponder user("GtkPrintUnixDialog", [&](GtkWindow* dialog) {
            press_when_printer_found(dialog, c.answer);
        });
        auto operation = platform::make_print_operation(platform::web_view_of(*browser));
        EXPECT_EQ(operation->run_dialog(GTK_WINDOW(window.gobj())), c.outcome);
        EXPECT_EQ(user.seen(), 1);
        EXPECT_EQ(std::filesystem::exists(pdf), c.printed);
    }
    EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
    g_autoptr(GtkPrintSettings) standard = gtk_print_settings_new();
    platform::keep_print_settings(standard);
}

// Printing answers GTK's dialogs as a user would: Page Setup with the orientation, then Print.
TEST_F(CommandsTest, PrintedPageShowsThePageInBothOrientations) {
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    load(server.url("/hello.html"));
    auto pdf = temporary_folder() / "oriented.pdf";
    g_autofree char* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    for (auto orientation : {GTK_PAGE_ORIENTATION_LANDSCAPE, GTK_PAGE_ORIENTATION_PORTRAIT}) {
        const bool landscape = orientation == GTK_PAGE_ORIENTATION_LANDSCAPE;
        {
            DialogResponder setup("GtkPageSetupUnixDialog", [&](GtkWindow* dialog) {
                g_autoptr(GtkPageSetup) chosen = gtk_page_setup_new();
                gtk_page_setup_set_orientation(chosen, orientation);
                gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog),
                                                          chosen);
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            });
            browser->ExecWB(platform::OLECMDID_PAGESETUP, platform::OLECMDEXECOPT_PROMPTUSER);
            ASSERT_EQ(setup.seen(), 1);
        }
        // The user's printer is the file printer, writing to this file.
        g_autoptr(GtkPrintSettings) to_file =
            gtk_print_settings_copy(platform::kept_print_settings());
        gtk_print_settings_set_printer(to_file, g_dgettext("gtk30", "Print to File"));
        gtk_print_settings_set(to_file, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(to_file, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        platform::keep_print_settings(to_file);
        std::filesystem::remove(pdf);

        DialogResponder user("GtkPrintUnixDialog", [](GtkWindow* dialog) {
            press_when_printer_found(dialog, GTK_RESPONSE_OK);
        });
        EXPECT_EQ(platform::make_print_operation(platform::web_view_of(*browser))
                      ->run_dialog(GTK_WINDOW(window.gobj())),
                  platform::PrintOperation::Outcome::Printed);
        EXPECT_EQ(user.seen(), 1);

        auto preview = temporary_folder() / "oriented-preview.pdf";
        platform::print_to_pdf(platform::web_view_of(*browser), preview.string());
        for (const auto& file : {pdf, preview}) {
            const std::string printed = read_file(file);
            auto [width, height] = pdf_page_size(printed);
            EXPECT_EQ(width > height, landscape) << file << ": " << width << " x " << height;
            EXPECT_TRUE(
                std::regex_search(pdf_first_page_content(printed), std::regex(R"(\bT[jJ]\b)")))
                << file << (landscape ? " (landscape)" : " (portrait)")
                << " shows no text: " << pdf_first_page_content(printed);
        }
    }
    g_autoptr(GtkPageSetup) standard_setup = gtk_page_setup_new();
    platform::keep_page_setup(standard_setup);
    g_autoptr(GtkPrintSettings) standard = gtk_print_settings_new();
    platform::keep_print_settings(standard);
}

TEST_F(CommandsTest, PrintPreviewShowsThePagePrintedToATemporaryPdf) {
    load(server.url("/hello.html"));
    browser->ExecWB(platform::OLECMDID_PRINTPREVIEW, platform::OLECMDEXECOPT_DONTPROMPTUSER);
    ASSERT_NE(wait_for_window("Print Preview - Hello"), nullptr);
    std::vector<std::filesystem::path> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(platform::cache_directory()))
        if (entry.path().filename().string().rfind("preview-", 0) == 0)
            pdfs.push_back(entry.path());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(read_file(pdfs[0]).substr(0, 5), "%PDF-");
    close_windows_titled("Print Preview");
    EXPECT_TRUE(run_until([&] { return !std::filesystem::exists(pdfs[0]); }))
        << "the file goes with the window";
}

TEST_F(CommandsTest, SavesTheFormatTheUserPicks) {
    load(server.url("/hello.html"));
    auto dir = temporary_folder();
    const std::string html = read_file(std::filesystem::path(ZELVANE_FIXTURES_DIR) / "hello.html");
    struct Case {
        platform::SaveFormat format;
        const char* file;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {platform::SaveFormat::HtmlOnly, "a.html",
         [&](const std::string& s) { EXPECT_EQ(s, html); }},
        {platform::SaveFormat::Text, "a.txt", [](const std::string& s) { EXPECT_EQ(s, "Hello"); }},
        {platform::SaveFormat::WebArchive, "a.mht",
         [](const std::string& s) {
             EXPECT_NE(s.find("multipart/related"), std::string::npos) << s.substr(0, 300);
             EXPECT_NE(s.find("Hello"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        platform::save_page(*browser, (dir / c.file).string(), c.format);
        c.check(read_file(dir / c.file));
    }

    // Through the file chooser: the user picks the text format and a name without extension.
    std::filesystem::remove(dir / "chosen.txt");
    auto user = std::make_unique<DialogResponder>("GtkFileChooserDialog", [&](GtkWindow* dialog) {
        fill_save_as(dialog, {dir, "Text", "chosen"});
        press_until_taken(dialog, GTK_RESPONSE_ACCEPT);
    });
    Json input("");
    Json output("");
    auto target = *browser->Document()->query_command_target();
    EXPECT_EQ(target.Exec(nullptr, platform::OLECMDID_SAVEAS,
                          platform::OLECMDEXECOPT_DONTPROMPTUSER, input, output),
              platform::S_OK);
    EXPECT_EQ(user->seen(), 1);
    user.reset();
    EXPECT_EQ(read_file(dir / "chosen.txt"), "Hello");

    DialogResponder cancel("GtkFileChooserDialog", [](GtkWindow* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(target.Exec(nullptr, platform::OLECMDID_SAVEAS,
                          platform::OLECMDEXECOPT_DONTPROMPTUSER, input, output),
              platform::OLECMDERR_E_CANCELED);
}

// The user picks a type in Save As, keeping the suggested name or typing one: the file is saved
// in that type under a name with its extension.
TEST_F(CommandsTest, SavedFileTakesTheExtensionOfTheChosenType) {
    load(server.url("/hello.html"));
    // The suggested name is the page's title.
    ASSERT_TRUE(run_until([&] {
        const char* title = webkit_web_view_get_title(platform::web_view_of(*browser));
        return title && std::string_view(title) == "Hello";
    }));
    auto dir = temporary_folder() / "save-as";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string html = read_file(std::filesystem::path(ZELVANE_FIXTURES_DIR) / "hello.html");
    struct Case {
        const char* type;  // the start of the file type's name in the chooser
        const char* typed; // the name the user types; null keeps the suggested one
        const char* saved;
        std::string content;
    } cases[] = {
        {"Web page, HTML only", nullptr, "Hello.html", html},
        {"Text file", nullptr, "Hello.txt", "Hello"},
        {"Text file", "notes.mht", "notes.txt", "Hello"},
        {"Web page, HTML only", "notes.txt", "notes.html", html},
        {"Web page, HTML only", "kept.htm", "kept.htm", html},
        {"Text file", "report.v2", "report.v2.txt", "Hello"},
    };
    for (const Case& c : cases) {
        DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
            fill_save_as(dialog, {dir, c.type, c.typed ? c.typed : ""});
            press_until_taken(dialog, GTK_RESPONSE_ACCEPT);
        });
        EXPECT_EQ(platform::save_page_as(*browser), platform::S_OK) << c.saved;
        EXPECT_EQ(user.seen(), 1);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{c.saved}) << c.type;
        EXPECT_EQ(read_file(dir / c.saved), c.content) << c.saved;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // A file of the renamed name is replaced only when the user says so in the chooser: it asks
    // again under the new name, and GTK asks before replacing.
    std::ofstream(dir / "notes.txt") << "kept";
    for (GtkResponseType replace : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
        DialogResponder confirm("GtkMessageDialog", [&](GtkWindow* dialog) {
            gtk_dialog_response(GTK_DIALOG(dialog), replace);
        });
        // The user types the name in the first chooser and presses Save again and again (a Save
        // still checking the typed name must not answer the next chooser); the second proposes
        // the renamed one: Save, until GTK has asked whether to replace; then Cancel, unless the
        // user agreed to replace (the chooser then takes Save and closes by itself).
        int choosers = 0;
        DialogResponder user("GtkFileChooserDialog", [&](GtkWindow* dialog) {
            if (++choosers == 1) {
                fill_save_as(dialog, {dir, "Text", "notes.mht"});
                press_until_taken(dialog, GTK_RESPONSE_ACCEPT, std::chrono::milliseconds(1));
                return;
            }
            g_autofree char* proposed = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
            EXPECT_STREQ(proposed, "notes.txt");
            press_until_taken(dialog, [&confirm, replace] {
                if (confirm.seen() == 0)
                    return GTK_RESPONSE_ACCEPT;
                return replace == GTK_RESPONSE_ACCEPT ? GTK_RESPONSE_NONE : GTK_RESPONSE_CANCEL;
            });
        });
        EXPECT_EQ(platform::save_page_as(*browser),
                  replace == GTK_RESPONSE_ACCEPT ? platform::S_OK : platform::OLECMDERR_E_CANCELED);
        EXPECT_EQ(choosers, 2);
        EXPECT_GE(confirm.seen(), 1) << "GTK asked before replacing";
        EXPECT_EQ(read_file(dir / "notes.txt"), replace == GTK_RESPONSE_ACCEPT ? "Hello" : "kept");
        EXPECT_FALSE(std::filesystem::exists(dir / "notes.mht"));
    }
}

// Find Next and Find Previous move through the matches; the count stays that of the page.
TEST_F(CommandsTest, FindKeepsTheMatchCountWhileMovingThroughTheMatches) {
    load(server.url("/find.html"));
    Json input;
    Json output;
    ASSERT_EQ(browser->Document()->query_command_target()->Exec(
                  &platform::CGID_WebBrowser, platform::HTMLID_FIND, 0, input, output),
              platform::S_OK);
    GtkWindow* find = wait_for_window("Find");
    ASSERT_NE(find, nullptr);
    GtkWidget* text = find_typed(GTK_WIDGET(find), "GtkEntry");
    GtkWidget* status = find_named(GTK_WIDGET(find), "FindStatus");
    GtkWidget* previous = find_named(GTK_WIDGET(find), "FindPrevious");
    ASSERT_TRUE(text && status && previous);
    auto selected_at = [&] {
        return page_eval(platform::web_view_of(*browser), "getSelection().anchorOffset");
    };
    gtk_entry_set_text(GTK_ENTRY(text), "needle");
    // The page's counts, seen after the dialog has seen them.
    int counted = 0;
    WebKitFindController* finder =
        webkit_web_view_get_find_controller(platform::web_view_of(*browser));
    struct Counting {
        WebKitFindController* finder;
        gulong handler;
        ~Counting() { g_signal_handler_disconnect(finder, handler); }
    } counting{finder, g_signal_connect_swapped(finder, "counted-matches",
                                                G_CALLBACK(+[](int* seen) { ++*seen; }), &counted)};
    // "A needle, a Needle and one more needle": the matches start at 2, 12 and 32.
    struct Step {
        bool backwards;
        const char* selected;
    } steps[] = {{false, "2"}, {false, "12"}, {false, "32"}, {false, "2"}, {true, "32"}};
    for (const Step& step : steps) {
        counted = 0;
        if (step.backwards)
            gtk_button_clicked(GTK_BUTTON(previous));
        else
            gtk_widget_activate(text); // Enter: Find Next
        ASSERT_TRUE(run_until([&] { return selected_at() == step.selected && counted > 0; }))
            << step.selected << ": " << selected_at();
        EXPECT_EQ(text_of(status), "3 matches") << "at " << step.selected;
    }
    close_windows_titled("Find");
}

} // namespace
} // namespace testing_support
