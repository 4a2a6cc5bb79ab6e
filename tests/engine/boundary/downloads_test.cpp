// Downloads: where the file goes, under which name, and what is left when one fails, is
// cancelled or is refused offline. A download never touches a file that was there before.

#include "support/broken_server.h"
#include "support/browser_fixture.h"
#include "support/folders.h"

#include "engine/downloads.h"
#include "engine/offline_mode.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using platform::Download;
using platform::Downloads;
namespace fs = std::filesystem;

// Gives each test an empty downloads folder, a server route that offers an attachment, and a
// record of what Downloads reports. Downloads is a process-wide instance, so whatever a test
// leaves running or switched must be put back before the next one starts.
class DownloadsTest : public BrowserTest {
protected:
    DownloadsTest() : folder(fs::path(g_get_home_dir()) / "Downloads") {
        // Set on every construction, because some tests point the setting elsewhere and the file
        // outlives them.
        use_downloads_folder("$HOME/Downloads");
        // Wipes Downloads under the home directory GLib reports, so files() later lists only what
        // the test itself put there.
        fs::remove_all(folder);
        fs::create_directories(folder);
        server.route("/payload.bin", [](const Request&) {
            return Response{
                .content_type = "application/octet-stream",
                .body = "the server's bytes",
                .headers = {{"Content-Disposition", "attachment; filename=\"payload.bin\""}}};
        });
        // The handlers store copies, so an entry keeps the state its download had when the signal
        // was raised, whatever happens to it afterwards.
        ended =
            Downloads::instance().Ended.connect([this](const Download& d) { ends.push_back(d); });
        started = Downloads::instance().Started.connect(
            [this](const Download& d) { starts.push_back(d); });
    }
    ~DownloadsTest() override {
        // The order matters: the downloads are cancelled and the loop runs until none is left
        // while the handlers are still connected. They capture this, so they must be disconnected
        // before the vectors they fill are destroyed.
        Downloads::instance().CancelAll();
        run_until([] { return Downloads::instance().running().empty(); });
        ended.disconnect();
        started.disconnect();
        // Offline mode is global; left on, it would reach into the tests that follow.
        platform::set_offline(false);
    }

    // Names the desktop's downloads folder in user-dirs.dirs.
    static void use_downloads_folder(const std::string& value) {
        fs::path dirs = fs::path(g_get_user_config_dir()) / "user-dirs.dirs";
        // $HOME is written literally, since GLib expands it when it parses the file.
        write_file(dirs, "XDG_DOWNLOAD_DIR=\"" + value + "\"\n");
        // GLib keeps the special folders in a cache, so without the reload it would go on
        // returning the earlier folder.
        g_reload_user_special_dirs_cache();
    }

    // Opens the address and waits for its download to end.
    const Download& download(const std::string& address) {
        // Counting first tells this download's end from earlier ones, so a test can call this
        // several times.
        const size_t before = ends.size();
        browser->Navigate(address);
        EXPECT_TRUE(run_until([&] { return ends.size() > before; })) << address;
        // After a timeout ends may be empty and back() would be undefined, so the caller gets a
        // default Download. Otherwise the reference points into ends and holds only until the next
        // download ends; read it before starting another.
        static const Download none;
        return ends.size() > before ? ends.back() : none;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no particular order; sorting lets tests compare whole lists,
        // which also exposes any leftover partial file.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::vector<Download> ends;
    std::vector<Download> starts;
    sigc::connection ended;
    sigc::connection started;
};

TEST_F(DownloadsTest, ExistingFilesAreNeverTouched) {
    write_file(folder / "payload.bin", "the user's own file");
    // payload.bin is taken by the user, so this download gets (1), and the next finds both names
    // taken and gets (2).
    const Download& first = download(server.url("/payload.bin"));
    EXPECT_EQ(first.state, Download::State::Finished) << first.error;
    EXPECT_EQ(first.file_name, "payload (1).bin");
    const Download& second = download(server.url("/payload.bin"));
    EXPECT_EQ(second.file_name, "payload (2).bin");
    EXPECT_EQ(read_file(folder / "payload.bin"), "the user's own file");
    EXPECT_EQ(read_file(folder / "payload (1).bin"), "the server's bytes");
    EXPECT_EQ(read_file(folder / "payload (2).bin"), "the server's bytes");
    ASSERT_EQ(starts.size(), 2u);
    // The copy made at the start already holds the numbered path, so the name is settled before
    // the download ends.
    EXPECT_EQ(starts[0].path, folder / "payload (1).bin");
    // "the server's bytes" is 18 characters long.
    EXPECT_EQ(ends.back().received, 18u);
    EXPECT_EQ(ends.back().percent(), 100);
}

// "$HOME/" is how the desktop says that it has no downloads folder.
// A page the engine cannot show is downloaded under the address's name, also when the server does
// not call it an attachment; an error page of that kind is not, nor a frame's.
TEST_F(DownloadsTest, WhatCannotBeShownIsDownloaded) {
    // Without a Content-Disposition header the name comes from the last part of the address:
    // /tools/setup.bin is saved as setup.bin.
    server.route("/tools/setup.bin", [](const Request&) {
        return Response{.content_type = "application/octet-stream", .body = "a program"};
    });
    server.route("/archive.zip", [](const Request&) {
        return Response{.content_type = "application/zip", .body = "PK an archive"};
    });
    server.route("/gone.bin", [](const Request&) {
        return Response{.status = 404, .content_type = "application/octet-stream", .body = "x"};
    });
    load(server.url("/page_a.html"));
    struct Case {
        const char* path;
        const char* file;
        const char* bytes;
    } cases[] = {{"/tools/setup.bin", "setup.bin", "a program"},
                 {"/archive.zip", "archive.zip", "PK an archive"}};
    for (const Case& c : cases) {
        const Download& got = download(server.url(c.path));
        EXPECT_EQ(got.state, Download::State::Finished) << c.path << ": " << got.error;
        EXPECT_EQ(read_file(folder / c.file), c.bytes) << c.path;
    }
    // Neither an error's body nor what a page's frames are sent is downloaded.
    server.route("/framed.html", [](const Request&) {
        return Response{.body = "<iframe src=\"/tools/setup.bin\"></iframe>"
                                "<iframe src=\"/archive.zip\"></iframe>"};
    });
    const size_t before = starts.size();
    for (const char* path : {"/gone.bin", "/framed.html"}) {
        browser->Navigate(server.url(path));
        ASSERT_TRUE(wait_complete()) << path;
    }
    // Nothing signals that a download did not start, so a late one gets this long to show up.
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(starts.size(), before);
    EXPECT_EQ(files(), (std::vector<std::string>{"archive.zip", "setup.bin"}));
}

TEST_F(DownloadsTest, GoesToTheHomeFolderWhenTheDesktopHasNone) {
    use_downloads_folder("$HOME/");
    fs::path home = g_get_home_dir();
    // A leftover from an earlier run would turn the name into "payload (1).bin" and fail the path
    // check.
    fs::remove(home / "payload.bin");
    const Download& d = download(server.url("/payload.bin"));
    EXPECT_EQ(d.path, home / "payload.bin");
    EXPECT_EQ(read_file(home / "payload.bin"), "the server's bytes");
    // The fixture empties only the Downloads folder, so this file has to be removed here.
    fs::remove(home / "payload.bin");
}

TEST_F(DownloadsTest, ABrokenDownloadLeavesOnlyWhatWasThere) {
    // With the name already taken, the listing shows both that the failed download's own file is
    // gone and that cleaning up spared the user's.
    write_file(folder / "big.bin", "kept");
    BrokenServer broken(false);
    const Download& d = download(broken.url("/big.bin"));
    EXPECT_EQ(d.state, Download::State::Failed);
    EXPECT_FALSE(d.error.empty());
    EXPECT_EQ(files(), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(read_file(folder / "big.bin"), "kept");
}

TEST_F(DownloadsTest, CancelledDownloadLeavesNothingAndTellsItsProgress) {
    BrokenServer stalled(true);
    std::vector<Download> progress;
    sigc::connection told =
        Downloads::instance().Progress.connect([&](const Download& d) { progress.push_back(d); });
    browser->Navigate(stalled.url("/big.bin"));
    // Cancelling only after 64 KiB have arrived makes sure a transfer under way is interrupted.
    ASSERT_TRUE(run_until([&] { return !progress.empty() && progress.back().received >= 65536; }))
        << progress.size() << " " << (progress.empty() ? 0 : progress.back().received) << " "
        << starts.size();
    EXPECT_EQ(progress.back().size, 10000000u);
    // 65536 of 10000000 bytes is about 0.66 percent; it is reported as 0, so the figure is cut,
    // not rounded.
    EXPECT_EQ(progress.back().percent(), 0);
    ASSERT_EQ(Downloads::instance().running().size(), 1u);
    Downloads::instance().CancelAll();
    ASSERT_TRUE(run_until([&] { return !ends.empty(); }));
    EXPECT_EQ(ends.back().state, Download::State::Cancelled);
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(Downloads::instance().running().empty());
    // The handler refers to the local progress vector, while the fixture's destructor runs the
    // loop again after that vector is gone.
    told.disconnect();
}

TEST_F(DownloadsTest, AFolderThatCannotBeMadeFailsClearly) {
    // A plain file stands where a parent directory is needed, so the Downloads folder below it
    // cannot be created.
    write_file(fs::path(g_get_home_dir()) / "not-a-folder", "a file");
    use_downloads_folder("$HOME/not-a-folder/Downloads");
    const Download& d = download(server.url("/payload.bin"));
    EXPECT_EQ(d.state, Download::State::Failed);
    EXPECT_NE(d.error.find("not-a-folder"), std::string::npos) << d.error;
    EXPECT_EQ(read_file(fs::path(g_get_home_dir()) / "not-a-folder"), "a file");
}

TEST_F(DownloadsTest, OfflineNothingIsDownloaded) {
    platform::set_offline(true);
    browser->Navigate(server.url("/payload.bin"));
    // The result is ignored on purpose: the wait normally runs its full two seconds and ends early
    // only if a download does end.
    run_until([&] { return !ends.empty(); }, std::chrono::seconds(2));
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(server.request_count("/payload.bin"), 0);
}

TEST(DownloadNames, SuggestedNamesBecomeSafeNamesOfOurOwn) {
    struct Case {
        const char* suggested;
        const char* name;
    };
    // Only the part after the last slash or backslash survives, leading dots and trailing dots and
    // spaces go, and each control character becomes an underscore. When nothing is left, as with
    // "..", the name is "download".
    const Case cases[] = {
        {"payload.bin", "payload.bin"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {".bashrc", "bashrc"},
        {"..", "download"},
        {"", "download"},
        {"a\nb\tc.txt", "a_b_c.txt"},
        {"trailing. ", "trailing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::safe_file_name(c.suggested), c.name) << c.suggested;
    // 304 bytes must shrink to at most 200 by shortening the stem, not by losing the extension.
    std::string long_name = std::string(300, 'a') + ".pdf";
    std::string cut = platform::safe_file_name(long_name);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_TRUE(cut.ends_with(".pdf"));
    // A character is never cut in half.
    std::string wide;
    // 150 two-byte characters make 300 bytes, so this name has to be cut too; validation fails if
    // the cut leaves half a character.
    for (int i = 0; i < 150; ++i)
        wide += "\xc5\xbe"; // ž
    EXPECT_TRUE(g_utf8_validate(platform::safe_file_name(wide).c_str(), -1, nullptr));
}

TEST(DownloadNames, FreeNamesKeepTheExtension) {
    fs::path folder = fresh_folder();
    // Each call creates the file it returns, which is why repeating a name yields the next number.
    // The number goes before the whole ".tar.gz", or at the end when there is no extension.
    for (const char* name : {"a.tar.gz", "a.tar.gz", "a.tar.gz", "noext", "noext", "x.bin"})
        platform::reserve_download_file(folder, name);
    // A dangling link still occupies its name, though a check that follows links would report
    // nothing there.
    fs::create_symlink("/nonexistent", folder / "link.txt");
    EXPECT_EQ(platform::reserve_download_file(folder, "link.txt").filename(), "link (1).txt");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // A space sorts before a dot, so "a (1).tar.gz" comes ahead of "a.tar.gz", while "noext"
    // precedes its longer "noext (1)".
    EXPECT_EQ(names,
              (std::vector<std::string>{"a (1).tar.gz", "a (2).tar.gz", "a.tar.gz", "link (1).txt",
                                        "link.txt", "noext", "noext (1)", "x.bin"}));
}

} // namespace
} // namespace testing_support
