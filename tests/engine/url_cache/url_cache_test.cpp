// The URL cache: what the web views load is kept as one file per address, found by its exact
// address, within its size cap, and a cache folder that cannot be used never stops browsing.

#include "support/browser_fixture.h"
#include "support/folders.h"
#include "support/main_loop.h"
#include "support/recorded_messages.h"
#include "support/windows.h"

#include "base/settings.h"
#include "base/user_message.h"
#include "dialogs/dialog_commands.h"
#include "engine/command_target.h"
#include "engine/ole_command.h"
#include "engine/url_cache_lookup.h"
#include "url_cache/url_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A 1x1 PNG; what follows its end differs per picture and is ignored by decoders.
std::string png(const std::string& tail, std::size_t size = 0) {
    static const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
                               "DwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(kPng, &length);
    std::string picture(reinterpret_cast<char*>(bytes), length);
    picture += tail;
    if (picture.size() < size)
        picture.resize(size, 'x');
    return picture;
}

// The URL cache's size (UrlCacheMB) set for as long as this lives, as settings.ini sets it.
class CacheSize {
public:
    explicit CacheSize(int mb) {
        platform::Settings changed = before_;
        changed.url_cache_mb = mb;
        platform::save_settings(changed);
    }
    ~CacheSize() { platform::save_settings(before_); }
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    platform::Settings before_ = platform::settings();
};

// A 1x1 GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                       "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                       "D\x01\x00;",
                       43);

// A 2x2 picture in a format GdkPixbuf writes ("jpeg", "ico").
std::string picture(const char* format) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 2);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    g_autofree gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr))
        return {};
    return std::string(buffer, size);
}

// The files of the cache in its folder, without the index.
std::set<std::string> cache_files(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("index.sqlite", 0) != 0)
            names.insert(name);
    }
    return names;
}

// A browser whose views record into a cache of the test's own, in a fresh folder; what the cache
// tells the user is recorded.
class UrlCacheTest : public BrowserTest {
protected:
    UrlCacheTest() : folder_(fresh_folder() / "urlcache") {}
    ~UrlCacheTest() override {
        browser->Close();
        platform::SetUrlCache(previous_);
        cache_.reset();
        // What the cache still had to tell reaches the recorder, not a message box.
        run_pending();
        run_pending();
    }

    // Makes the cache; a test prepares its folder first.
    void open_cache() {
        cache_ = std::make_unique<platform::UrlCache>(
            folder_, [](const std::string& text) { platform::ReportProblemOnce(text); });
        previous_ = platform::SetUrlCache(cache_.get());
    }
    void SetUp() override { open_cache(); }

    std::string local_file(const std::string& url) {
        std::string file = "left over";
        if (!platform::FindInUrlCache(url, file)) {
            EXPECT_EQ(file, "") << url;
        }
        return file;
    }
    bool cached(const std::string& url) { return !local_file(url).empty(); }
    // Waits until the worker has written the address.
    bool wait_cached(const std::string& url) {
        return run_until([&] { return cached(url); });
    }

    // Serves a page with these pictures.
    void serve_page(const std::string& path, const std::vector<std::string>& pictures,
                    const std::string& head = "") {
        std::string body = "<!DOCTYPE html><title>Pictures</title>" + head;
        for (const std::string& picture : pictures)
            body += "<img src=\"" + picture + "\">";
        server.route(path, [body](const Request&) { return Response{.body = body}; });
    }
    void serve_picture(const std::string& path, const std::string& bytes,
                       const std::string& type = "image/png",
                       std::chrono::milliseconds delay = {}) {
        server.route(path, [bytes, type, delay](const Request&) {
            return Response{.content_type = type, .body = bytes, .delay = delay};
        });
    }

    RecordedMessages messages_;
    fs::path folder_;
    std::unique_ptr<platform::UrlCache> cache_;
    platform::UrlCache* previous_ = nullptr;
};

// What a user expects to find there: the pictures, style sheets and scripts of the pages, not the
// pages themselves, nor what the server keeps to the user; and for what is not kept, why.
TEST_F(UrlCacheTest, KeepsEachPictureStyleSheetAndScriptOnceWithTheBytesServed) {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Why = platform::UrlCacheMiss::Why;
    struct Case {
        std::string path;
        std::string type; // empty: not served (404)
        std::string bytes;
        std::string extension; // empty: not kept
        Headers headers = {};
        Why why = Why::NotSeen; // why it was not kept
        std::string detail = {};
    } cases[] = {
        {"/pics/one.png", "image/png", png("one"), ".png"},
        {"/pics/twice.gif", "image/gif", kGif, ".gif"},
        {"/pics/photo", "image/jpeg", picture("jpeg"), ".jpg"},
        {"/pics/shape.svg", "image/svg+xml",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>", ".svg"},
        {"/pics/icon", "image/x-icon", picture("ico"), ".ico"},
        // The engine shows a picture whatever its type says; the type names the file.
        {"/pics/data", "application/octet-stream", png("data"), ".bin"},
        {"/style.css", "text/css", "body { color: black; }", ".css"},
        {"/app.js", "text/javascript", "var loaded = true;", ".js"},
        {"/pics/missing.png", "", "", "", {}, Why::HttpStatus, "404 Not Found"},
        {"/pics/public.png",
         "image/png",
         png("public"),
         ".png",
         {{"Cache-Control", "public, max-age=600"}}},
        {"/pics/unstored.png",
         "image/png",
         png("unstored"),
         "",
         {{"Cache-Control", "no-store"}},
         Why::NoStore},
        {"/pics/private.png",
         "image/png",
         png("private"),
         "",
         {{"Cache-Control", "max-age=600, private"}},
         Why::Private},
        {"/private.css",
         "text/css",
         "p { color: red; }",
         "",
         {{"Cache-Control", "private"}},
         Why::Private},
        // A frame's document is a page like the top one.
        {"/frame.html",
         "text/html",
         "<!DOCTYPE html><title>Frame</title><p>In a frame",
         "",
         {},
         Why::NotKeptType,
         "text/html"},
        {"/pics/page.png",
         "text/html; charset=utf-8",
         "<p>Not a picture",
         "",
         {},
         Why::NotKeptType,
         "text/html"},
        // The engine drops the bytes of a picture it cannot decode: nothing true to keep.
        {"/pics/broken.png", "image/png", "not a picture", "", {}, Why::BytesGone},
        {"/pics/unnamed",
         "application/octet-stream",
         "not a picture either",
         "",
         {},
         Why::BytesGone},
    };
    std::vector<std::string> pictures;
    std::string head = "<iframe src=\"/frame.html\"></iframe>";
    for (const Case& c : cases) {
        if (!c.type.empty())
            server.route(c.path, [c](const Request&) {
                Response response{.content_type = c.type, .body = c.bytes};
                response.headers = c.headers;
                return response;
            });
        if (c.path.ends_with(".css")) {
            head += "<link rel=\"stylesheet\" href=\"" + c.path + "\">";
            continue;
        }
        if (c.path.ends_with(".js")) {
            head += "<script src=\"" + c.path + "\"></script>";
            continue;
        }
        if (c.path.ends_with(".html"))
            continue;
        pictures.push_back(c.path);
        if (c.path == "/pics/twice.gif")
            pictures.push_back(c.path);
    }
    serve_page("/pictures.html", pictures, head);
    load(server.url("/pictures.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/frame.html") == 1; }));
    // Copies are written in the order their loads finished: once a later picture is there,
    // every one before has had its turn.
    serve_picture("/later.png", png("later"));
    serve_page("/later.html", {"/later.png"});
    load(server.url("/later.html"));
    ASSERT_TRUE(wait_cached(server.url("/later.png")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file = local_file(server.url(c.path));
        if (!c.type.empty()) {
            EXPECT_EQ(server.request_count(c.path), 1);
        }
        if (c.extension.empty()) {
            EXPECT_EQ(file, "");
            const platform::UrlCacheMiss miss = platform::WhyNotInUrlCache(server.url(c.path));
            EXPECT_EQ(miss.why, c.why);
            EXPECT_EQ(miss.detail, c.detail);
            continue;
        }
        ASSERT_NE(file, "");
        EXPECT_EQ(fs::path(file).parent_path(), folder_);
        EXPECT_EQ(fs::path(file).extension(), c.extension);
        EXPECT_EQ(read_file(file), c.bytes);
    }
    for (const char* page : {"/pictures.html", "/later.html"})
        EXPECT_EQ(local_file(server.url(page)), "") << page;
    // What this session did not see, and what is never kept.
    struct Unseen {
        std::string url;
        Why why;
        std::string detail;
    } unseen[] = {
        {server.url("/pics/never.png"), Why::NotSeen, ""},
        {"data:image/png;base64,iVBORw0KGgo=", Why::NotWebAddress, "data"},
        {"file:///tmp/picture.png", Why::NotWebAddress, "file"},
    };
    for (const Unseen& u : unseen) {
        const platform::UrlCacheMiss miss = platform::WhyNotInUrlCache(u.url);
        EXPECT_EQ(miss.why, u.why) << u.url;
        EXPECT_EQ(miss.detail, u.detail) << u.url;
    }
    CacheSize off(0);
    EXPECT_EQ(platform::WhyNotInUrlCache(server.url("/pics/unstored.png")).why, Why::CacheOff);
}

TEST_F(UrlCacheTest, ALookupAsSoonAsThePageIsCompleteWaitsForCopiesOnTheirWay) {
    constexpr int kPictures = 20;
    auto path = [](int i) { return "/soon/" + std::to_string(i) + ".png"; };
    auto bytes = [](int i) { return png(std::to_string(i), std::size_t{64} * 1024); };
    std::vector<std::string> pictures;
    for (int i = 0; i < kPictures; ++i) {
        serve_picture(path(i), bytes(i));
        pictures.push_back(path(i));
    }
    serve_page("/soon.html", pictures);
    load(server.url("/soon.html"));
    for (int i = 0; i < kPictures; ++i) {
        EXPECT_EQ(read_file(local_file(server.url(path(i)))), bytes(i)) << path(i);
    }
    // What is not on its way answers at once.
    EXPECT_FALSE(cached(server.url("/soon/never.png")));
}

// The bytes are asked for once the page has loaded; a lookup does not wait for that.
TEST_F(UrlCacheTest, ALookupWhileThePageStillLoadsFindsAPictureThatHasArrived) {
    serve_picture("/early.png", png("early"));
    serve_picture("/late.png", png("late"), "image/png", 30s);
    serve_page("/loading.html", {"/early.png", "/late.png"});
    browser->Navigate(server.url("/loading.html"));
    ASSERT_TRUE(run_until([&] {
        return server.request_count("/early.png") == 1 && server.request_count("/late.png") == 1;
    }));
    run_for(300ms); // the early picture's load ends
    ASSERT_TRUE(browser->Busy());
    // Its bytes wait for the page; asking why asks for them.
    using Why = platform::UrlCacheMiss::Why;
    EXPECT_EQ(platform::WhyNotInUrlCache(server.url("/early.png")).why, Why::OnItsWay);
    EXPECT_TRUE(run_until([&] {
        std::string file;
        return cache_->Find(server.url("/early.png"), file); // no lookup that would ask
    }));
    EXPECT_EQ(platform::WhyNotInUrlCache(server.url("/late.png")).why, Why::Loading);
    EXPECT_EQ(read_file(local_file(server.url("/early.png"))), png("early"));
    browser->Stop();
    // A load that was stopped failed.
    EXPECT_TRUE(run_until([&] {
        return platform::WhyNotInUrlCache(server.url("/late.png")).why == Why::LoadFailed;
    }));
}

// A view closed while its pictures load takes what it had waiting with it, and nothing of it is
// left "on its way"; the cache goes on recording for the views that come after.
TEST_F(UrlCacheTest, AViewClosedWhileItsPicturesLoadLeavesNothingOnItsWay) {
    serve_picture("/closed/early.png", png("early"));
    serve_picture("/closed/late.png", png("late"), "image/png", 1s);
    serve_page("/closed.html", {"/closed/early.png", "/closed/late.png"});
    browser->Navigate(server.url("/closed.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/closed/late.png") == 1; }));
    run_for(300ms); // the early picture's load ends; its bytes wait for the page
    browser->Close();
    window.remove();
    run_for(1500ms); // the late picture's answer comes to no view
    using Why = platform::UrlCacheMiss::Why;
    for (const char* path : {"/closed/early.png", "/closed/late.png"}) {
        EXPECT_NE(platform::WhyNotInUrlCache(server.url(path)).why, Why::OnItsWay) << path;
        EXPECT_FALSE(cached(server.url(path))) << path;
    }
    browser = platform::WebBrowser::create();
    window.add(browser->widget());
    window.show_all();
    serve_picture("/closed/again.png", png("again"));
    serve_page("/again.html", {"/closed/again.png"});
    load(server.url("/again.html"));
    EXPECT_EQ(read_file(local_file(server.url("/closed/again.png"))), png("again"));
}

TEST_F(UrlCacheTest, AddressesCompareExactly) {
    serve_picture("/Pics/Photo.png", png("photo"));
    serve_page("/dir/", {"/Pics/Photo.png?size=2"});
    load(server.url("/dir/"));
    ASSERT_TRUE(wait_cached(server.url("/Pics/Photo.png?size=2")));
    std::string upper_scheme = server.url("/Pics/Photo.png?size=2");
    upper_scheme.replace(0, 4, "HTTP");
    struct Case {
        std::string url;
        bool found;
    } cases[] = {
        {server.url("/Pics/Photo.png?size=2"), true},
        {server.url("/pics/photo.png?size=2"), false},
        {upper_scheme, false},
        {server.url("/Pics/Photo.png"), false},
        {server.url("/Pics/Photo.png?size=3"), false},
        {server.url("/Pics/Photo.png?size=2#top"), false},
        {server.url("/Pics/Photo.png?size=2 "), false},
        {server.url("/Pics/Photo.png?size=2/"), false},
        {server.url("/never-loaded.png"), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cached(c.url), c.found) << c.url;
}

TEST_F(UrlCacheTest, AnEntryWhoseFileHasGoneIsNotFound) {
    serve_picture("/gone.png", png("gone"));
    serve_picture("/kept.png", png("kept"));
    serve_page("/page.html", {"/gone.png", "/kept.png"});
    load(server.url("/page.html"));
    ASSERT_TRUE(wait_cached(server.url("/gone.png")));
    ASSERT_TRUE(wait_cached(server.url("/kept.png")));
    fs::remove(local_file(server.url("/gone.png")));
    EXPECT_FALSE(cached(server.url("/gone.png")));
    EXPECT_EQ(platform::WhyNotInUrlCache(server.url("/gone.png")).why,
              platform::UrlCacheMiss::Why::Gone);
    EXPECT_TRUE(cached(server.url("/kept.png")));
}

TEST_F(UrlCacheTest, OverItsCapTheOldestGoFirst) {
    auto cap = std::make_unique<CacheSize>(1);
    constexpr std::size_t kBig = std::size_t{400} * 1024;
    std::vector<std::string> urls;
    for (int i = 1; i <= 3; ++i) {
        std::string path = "/big" + std::to_string(i) + ".png";
        serve_picture(path, png(path, kBig));
        urls.push_back(server.url(path));
        // Each alone, so that they are recorded in this order.
        load(urls.back());
        ASSERT_TRUE(wait_cached(urls.back()));
    }
    cap.reset();

    EXPECT_FALSE(cached(urls[0]));
    EXPECT_EQ(platform::WhyNotInUrlCache(urls[0]).why, platform::UrlCacheMiss::Why::Gone);
    EXPECT_TRUE(cached(urls[1]));
    EXPECT_TRUE(cached(urls[2]));
    EXPECT_EQ(cache_files(folder_).size(), 2u) << "the dropped entry's file is removed";
    // The entries in the order they were recorded, the same each time.
    for (int round = 0; round < 2; ++round) {
        platform::UrlCache::Enumeration entries(*cache_);
        std::vector<std::string> listed;
        for (platform::UrlCacheEntry entry; entries.Next(entry);) {
            listed.push_back(entry.source_url);
            EXPECT_EQ(entry.local_file, local_file(entry.source_url));
            EXPECT_EQ(entry.mime_type, "image/png");
            EXPECT_EQ(entry.size, static_cast<std::int64_t>(kBig));
        }
        EXPECT_EQ(listed, (std::vector<std::string>{urls[1], urls[2]}));
    }
}

TEST_F(UrlCacheTest, AFolderThatIsAPlainFileFindsNothingAndBrowsingGoesOn) {
    platform::SetUrlCache(previous_);
    cache_.reset();
    fs::create_directories(folder_.parent_path());
    write_file(folder_, "not a folder");
    open_cache();

    serve_picture("/one.png", png("one"));
    serve_page("/first.html", {"/one.png"});
    serve_page("/second.html", {"/one.png"});
    load(server.url("/first.html"));
    EXPECT_TRUE(run_until([&] { return browser->LocationName() == "Pictures"; }));
    ASSERT_TRUE(run_until([&] { return !messages_.messages.empty(); }));
    load(server.url("/second.html"));
    EXPECT_TRUE(run_until([&] { return browser->LocationName() == "Pictures"; }));
    run_for(300ms); // time for a second message, which must not come

    EXPECT_FALSE(cached(server.url("/one.png")));
    EXPECT_FALSE(cached(server.url("/first.html")));
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_NE(messages_.messages[0].text.find(folder_.string()), std::string::npos)
        << messages_.messages[0].text;
    EXPECT_EQ(read_file(folder_), "not a folder");
}

TEST_F(UrlCacheTest, ADamagedIndexIsMovedAsideAndTheCacheWorksAgain) {
    platform::SetUrlCache(previous_);
    cache_.reset();
    const std::string damaged(4096, '\x5A');
    write_file(folder_ / "index.sqlite", damaged);
    // A file that the damaged index knew: no fresh index will.
    const std::string orphan = std::string(64, 'a') + ".png";
    write_file(folder_ / orphan, png("orphan"));
    open_cache();

    serve_picture("/one.png", png("one"));
    serve_page("/page.html", {"/one.png"});
    load(server.url("/page.html"));
    ASSERT_TRUE(wait_cached(server.url("/one.png")));
    EXPECT_EQ(read_file(local_file(server.url("/one.png"))), png("one"));

    EXPECT_EQ(read_file(folder_ / "index.sqlite.corrupt"), damaged);
    EXPECT_FALSE(fs::exists(folder_ / orphan));
    ASSERT_TRUE(run_until([&] { return !messages_.messages.empty(); }));
    run_pending();
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_NE(messages_.messages[0].text.find("index.sqlite.corrupt"), std::string::npos)
        << messages_.messages[0].text;
}

TEST_F(UrlCacheTest, DeleteCachedFilesEmptiesIt) {
    using Why = platform::UrlCacheMiss::Why;
    serve_picture("/one.png", png("one"));
    serve_picture("/two.png", png("two"));
    server.route("/unstored.png", [](const Request&) {
        return Response{.content_type = "image/png",
                        .body = png("unstored"),
                        .headers = {{"Cache-Control", "no-store"}}};
    });
    serve_page("/page.html", {"/one.png", "/two.png", "/unstored.png"});
    load(server.url("/page.html"));
    ASSERT_TRUE(wait_cached(server.url("/one.png")));
    ASSERT_TRUE(wait_cached(server.url("/two.png")));
    ASSERT_EQ(platform::WhyNotInUrlCache(server.url("/unstored.png")).why, Why::NoStore);

    platform::register_dialog_commands(); // Internet Options is one of the dialogs' commands
    platform::Json input;
    platform::Json output;
    ASSERT_EQ(browser->Document()->query_command_target()->Exec(
                  &platform::CGID_WebBrowser, platform::HTMLID_OPTIONS, 0, input, output),
              platform::S_OK);
    GtkWindow* options = wait_for_window("Internet Options");
    ASSERT_NE(options, nullptr);
    gtk_button_clicked(GTK_BUTTON(find_named(GTK_WIDGET(options), "DeleteCache")));
    GtkWidget* status = find_named(GTK_WIDGET(options), "OptionsStatus");
    EXPECT_TRUE(run_until([&] { return text_of(status) == "The cached files were deleted."; }));
    close_windows_titled("Internet Options");

    for (const char* path : {"/page.html", "/one.png", "/two.png"})
        EXPECT_FALSE(cached(server.url(path))) << path;
    EXPECT_EQ(cache_files(folder_), std::set<std::string>());
    // Nor do the index's files hold the addresses any more: not in the log, not in free pages.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        std::string content = read_file(entry.path());
        for (const char* path : {"/one.png", "/two.png"})
            EXPECT_EQ(content.find(path), std::string::npos)
                << entry.path().filename() << " holds " << path;
    }
    platform::UrlCacheEntry entry;
    EXPECT_FALSE(platform::UrlCache::Enumeration(*cache_).Next(entry));
    // Nor is any address remembered for why it was not kept.
    EXPECT_EQ(platform::WhyNotInUrlCache(server.url("/unstored.png")).why, Why::NotSeen);
    // And it records again.
    load(server.url("/page.html"));
    EXPECT_TRUE(wait_cached(server.url("/one.png")));
}

// Quitting while copies still wait: what is in the index is whole, nothing half-written stays.
TEST_F(UrlCacheTest, WhatWaitsAtTheEndIsWrittenWholeOrNotAtAll) {
    const std::string bytes = png("many", std::size_t{256} * 1024);
    g_autoptr(GBytes) data = g_bytes_new(bytes.data(), bytes.size());
    std::vector<std::string> urls;
    for (int i = 0; i < 100; ++i) {
        urls.push_back("http://example.test/many/" + std::to_string(i) + ".png");
        cache_->Record(urls.back(), "image/png", data, 512LL * 1024 * 1024);
    }
    // The end comes while the worker is busy with the rest.
    ASSERT_TRUE(wait_cached(urls.front()));
    platform::SetUrlCache(previous_);
    cache_.reset();

    open_cache();
    int found = 0;
    for (const std::string& url : urls) {
        std::string file = local_file(url);
        if (file.empty())
            continue;
        ++found;
        EXPECT_EQ(read_file(file), bytes) << url;
    }
    for (const std::string& name : cache_files(folder_))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    EXPECT_EQ(cache_files(folder_).size(), static_cast<std::size_t>(found));
    EXPECT_GE(found, 1);
}

} // namespace
} // namespace testing_support
