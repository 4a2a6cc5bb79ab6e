// Downloads as the window tells them: the start and the end, with the file's name, in the status
// text and the event log; the progress in the status bar; File > Cancel Downloads.

#include "app_fixture.h"
#include "support/broken_server.h"
#include "support/folders.h"

#include <algorithm>
#include <filesystem>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Runs downloads through the real window and checks what it tells the user. The fixture points the
// download folder at a fresh one under the home directory and serves a small attachment. Each test
// navigates the main browser to a file, runs the main loop until the expected text appears, then
// checks the log, the status text, the menu item or the disk.
class DownloadsWindowTest : public AppTest {
protected:
    DownloadsWindowTest() {
        write_file(fs::path(g_get_user_config_dir()) / "user-dirs.dirs",
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        // GLib caches the special directories, so the file just written counts only after this
        // reload.
        g_reload_user_special_dirs_cache();
        // A file left by an earlier test would change the name the next download gets, such as
        // "report (1).pdf".
        fs::remove_all(folder);
        server.route("/report.pdf", [](const Request&) {
            return Response{
                .content_type = "application/octet-stream",
                .body = std::string(1000, 'p'),
                .headers = {{"Content-Disposition", "attachment; filename=\"report.pdf\""}}};
        });
    }

    // True only when a whole log line equals the text; a part of a line does not match.
    bool logged(const std::string& line) {
        auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string status() { return widget<Gtk::Label>("StatusPanel1")->get_text(); }
    Gtk::MenuItem* cancel_item() { return widget<Gtk::MenuItem>("CancelDownloads1"); }
    // The File menu's state, as it is set when the menu opens.
    void open_file_menu() { window->File1Click(); }

    const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
};

TEST_F(DownloadsWindowTest, StartAndEndAreToldWithTheFilesName) {
    // The name is taken before the download starts, so the new file must become "report (1).pdf"
    // and leave this one alone.
    write_file(folder / "report.pdf", "older");
    main_browser()->Navigate(server.url("/report.pdf"));
    // The body of 1000 bytes reads as 1.0 kB, with a no-break space before the unit.
    const std::string finished =
        "Download finished: \"report (1).pdf\" (1.0\u00a0kB) in " + folder.string();
    ASSERT_TRUE(run_until([&] { return logged(finished); }));
    // The start is looked up in the log, as the status text has moved on to the end by now.
    EXPECT_TRUE(logged("Downloading \"report (1).pdf\" to " + folder.string()));
    EXPECT_EQ(status(), finished);
    EXPECT_EQ(read_file(folder / "report.pdf"), "older");
    EXPECT_EQ(widget<Gtk::ProgressBar>("ProgressBar1")->get_fraction(), 0);
    open_file_menu();
    EXPECT_FALSE(cancel_item()->get_sensitive());
}

TEST_F(DownloadsWindowTest, ProgressShowsAndCancelEndsIt) {
    BrokenServer stalled(true);
    main_browser()->Navigate(stalled.url("/big.bin"));
    // 65.5 kB of 10.0 MB is about 0.66 percent, which shows as 0: the percentage is cut, not
    // rounded.
    ASSERT_TRUE(run_until([&] {
        return status() == "Downloading \"big.bin\": 0 % (65.5\u00a0kB of 10.0\u00a0MB)";
    })) << status();
    open_file_menu();
    EXPECT_TRUE(cancel_item()->get_sensitive());
    cancel_item()->activate();
    ASSERT_TRUE(run_until([&] { return logged("Download cancelled: \"big.bin\""); }));
    EXPECT_FALSE(fs::exists(folder / "big.bin"));
    // The item's state is refreshed on opening, so the menu is opened again before the second
    // check.
    open_file_menu();
    EXPECT_FALSE(cancel_item()->get_sensitive());
}

TEST_F(DownloadsWindowTest, ABrokenDownloadIsToldOnce) {
    BrokenServer broken(false);
    main_browser()->Navigate(broken.url("/big.bin"));
    // Only the start of the text is compared, leaving the reason after it free.
    ASSERT_TRUE(run_until([&] { return status().starts_with("Download failed: \"big.bin\": "); }))
        << status();
    // Gives a second failure message time to arrive; counting at once could miss it.
    run_for(std::chrono::milliseconds(300));
    auto lines = log_lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("Download failed"); }),
              1);
    EXPECT_FALSE(fs::exists(folder / "big.bin"));
}

} // namespace
} // namespace testing_support
