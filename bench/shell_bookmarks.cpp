// Importing and exporting a large bookmark file: 5 MB of the Netscape format with nested folders,
// links with dates and icons as browsers write them, titles that repeat (many "Home" pages) and
// the tag case of both upper- and lower-case writers. Import must grow linearly with the file.
// Then hostile files of the same sizes: links never closed, folders never closed, a title or an
// address that never ends, a tag that never ends, one title over and over. A file packed with
// links is as many files on the disk: its import is set against the file system's own time to
// create as many files.

#include "bench_env.h"
#include "shell_bench.h"

#include "places/bookmark_html.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A bookmark file of about `bytes`; `lower` writes the tags in lower case.
std::string bookmark_file(std::size_t bytes, bool lower) {
    std::mt19937 random(7);
    auto tag = [lower](std::string text) {
        if (lower)
            for (char& c : text)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string icon = "data:image/png;base64," + std::string(400, 'Q');
    const char* repeated[] = {"Home", "Login", "Welcome", "Index"};
    std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                       "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    int folder = 0;
    int link = 0;
    while (html.size() < bytes) {
        // A folder of 50 to 150 links, every fourth one with a sub-folder of 20.
        html += tag("    <DT><H3 ADD_DATE=\"1700000000\">") + "Folder " + std::to_string(folder) +
                tag("</H3>\n    <DL><p>\n");
        int links = 50 + static_cast<int>(random() % 100);
        for (int i = 0; i < links; ++i) {
            if (i == 10 && folder % 4 == 0) {
                html += tag("        <DT><H3>") + "Inner" + tag("</H3>\n        <DL><p>\n");
                for (int j = 0; j < 20; ++j, ++link)
                    html += tag("            <DT><A HREF=\"") + "https://inner" +
                            std::to_string(link) + ".example/" + tag("\">") + "Inner link " +
                            std::to_string(j) + tag("</A>\n");
                html += tag("        </DL><p>\n");
            }
            std::string title = random() % 5 == 0
                                    ? std::string(repeated[random() % 4])
                                    : "Page " + std::to_string(link) + " &amp; more about it";
            html += tag("        <DT><A HREF=\"") + "https://site" + std::to_string(link % 997) +
                    ".example/path/" + std::to_string(link) + "?q=a&amp;b=c" +
                    tag("\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\"");
            if (random() % 3 == 0)
                html += tag(" ICON=\"") + icon + "\"";
            html += ">" + title + tag("</A>\n");
            if (random() % 10 == 0)
                html += tag("        <DD>") + "A note about this page\n";
            ++link;
        }
        html += tag("    </DL><p>\n");
        ++folder;
    }
    html += "</DL><p>\n";
    return html;
}

// A hostile file of about `bytes`: `head`, then `unit(n)` for n = 0, 1, ... until the size is
// reached, then `tail`.
struct Hostile {
    const char* name;
    std::string head;
    std::function<std::string(int)> unit;
    std::string tail;
    bool few_links; // the file adds a handful of favorites whatever its size
};

std::string hostile_file(const Hostile& shape, std::size_t bytes) {
    std::string html = shape.head;
    for (int n = 0; html.size() < bytes; ++n)
        html += shape.unit(n);
    return html + shape.tail;
}

const std::string kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";

const Hostile kHostile[] = {
    {"links never closed", kHead,
     [](int n) {
         return "<DT><A HREF=\"https://site" + std::to_string(n) + ".example/page\">Page " +
                std::to_string(n) + "\n";
     },
     "", false},
    {"folders never closed", kHead,
     [](int n) {
         std::string i = std::to_string(n);
         return "<DT><H3>Folder " + i + "\n<DL><p>\n<DT><A HREF=\"https://site" + i +
                ".example/\">Link " + i + "\n";
     },
     "", false},
    {"one title repeated", kHead,
     [](int) { return std::string("<DT><A HREF=\"https://home.example/\">Home</A>\n"); }, "",
     false},
    {"a title that never ends", kHead + "<DT><A HREF=\"https://a.example/\">",
     [](int) { return std::string("Words &amp; more &x &#1234 <B>bold</B> &&& "); }, "", true},
    {"an address that never ends", kHead + "<DT><A HREF=\"https://a.example/?",
     [](int) { return std::string("a=1&b&amp;c&#x20&"); }, "\">Long</A>\n", true},
    {"a tag that never ends", kHead + "<DT><A HREF=\"https://a.example/\" ",
     [](int n) { return "ADD_DATE=\"" + std::to_string(n) + "\" ICON='x' "; }, "", true},
};

// Milliseconds to create `count` internet shortcuts in a new folder with one open, write and
// close each, as `runs` figures: no parsing, no names to make unique.
std::vector<double> file_system_floor(const std::filesystem::path& folders, int count, int runs) {
    const std::string text = "[InternetShortcut]\r\nURL=https://site0.example/page\r\n";
    int run_number = 0;
    int directory = -1;
    auto figures = shell_bench::time_runs(
        runs,
        [&] {
            auto target = folders / ("floor" + std::to_string(run_number++));
            std::filesystem::create_directories(target);
            if (directory >= 0)
                close(directory);
            directory = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            sync();
        },
        [&] {
            for (int i = 0; i < count; ++i) {
                std::string name = "Page " + std::to_string(i) + ".url";
                int fd = openat(directory, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd < 0 || write(fd, text.data(), text.size()) < 0)
                    std::abort();
                close(fd);
            }
        });
    if (directory >= 0)
        close(directory);
    std::filesystem::remove_all(folders);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // --mb N: another size for the timed files (the default is the 5 MB the target is set for).
    double megabytes = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = std::atof(argv[i + 1]);
    // Each figure as soon as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::PrivateHome home;
    const std::filesystem::path folders = std::filesystem::path(std::getenv("HOME")) / "imports";

    constexpr int kRuns = 3;
    struct Case {
        double megabytes;
        bool lower;
    };
    // The fifth of the size shows how the time grows: linearly, about five times for five times
    // the bytes.
    const Case cases[] = {{megabytes, false}, {megabytes, true}, {megabytes / 5, false}};
    std::vector<double> medians;
    for (const Case& c : cases) {
        std::string html =
            bookmark_file(static_cast<std::size_t>(c.megabytes * 1024 * 1024), c.lower);
        int run_number = 0;
        platform::BookmarkImport result;
        std::filesystem::path target;
        auto import = shell_bench::time_runs(
            kRuns,
            [&] {
                target = folders / std::to_string(run_number++);
                std::filesystem::create_directories(target);
            },
            [&] { result = platform::ImportBookmarks(html, target); });
        medians.push_back(bench::percentile(import, 0.5));
        std::printf("bookmarks import, %.1f MB (%s tags): %d links and %d folders added, %d "
                    "skipped, median %.0f ms, max %.0f ms\n",
                    static_cast<double>(html.size()) / (1024 * 1024),
                    c.lower ? "lower-case" : "upper-case", result.added, result.folders,
                    result.skipped, medians.back(), bench::percentile(import, 1.0));
        if (&c == &cases[0]) {
            platform::BookmarkExport exported;
            auto export_runs = shell_bench::time_runs(
                kRuns, nullptr, [&] { exported = platform::ExportBookmarks(target); });
            std::printf("bookmarks export of that folder: %d links, %.1f MB, median %.0f ms\n",
                        exported.links, static_cast<double>(exported.html.size()) / (1024 * 1024),
                        bench::percentile(export_runs, 0.5));
        }
        std::filesystem::remove_all(folders);
    }
    double worst = std::max(medians[0], medians[1]);
    std::printf("bookmarks import: %.1f MB in %.0f ms at worst (target < 1000 ms for 5 MB); "
                "five times the bytes took %.1f times as long (linear: about 5)\n",
                megabytes, worst, medians[0] / medians[2]);
    bool met = worst < 1000;

    // The hostile files, at 680 KB (the size of a file of links never closed that took 18.6 s
    // and left 12,388 favorites), then at two sizes five times apart: the full size for files of
    // a handful of favorites; for files packed with links, 1 MB and a fifth of it. Every favorite
    // is a file of its own, and 5 MB of such links are 100,000 files, which the disk alone takes
    // seconds to create: those figures are given per favorite.
    for (const Hostile& shape : kHostile) {
        std::vector<double> times;
        std::vector<int> added;
        double large = shape.few_links ? megabytes : 1;
        for (double size : {0.68, large / 5, large}) {
            std::string html = hostile_file(shape, static_cast<std::size_t>(size * 1024 * 1024));
            int run_number = 0;
            platform::BookmarkImport result;
            auto import = shell_bench::time_runs(
                kRuns,
                [&] {
                    auto target = folders / std::to_string(run_number++);
                    std::filesystem::create_directories(target);
                    // The disk's work on the last run's files is not this run's.
                    sync();
                },
                [&] {
                    result =
                        platform::ImportBookmarks(html, folders / std::to_string(run_number - 1));
                });
            times.push_back(bench::percentile(import, 0.5));
            added.push_back(result.added);
            std::filesystem::remove_all(folders);
        }
        double growth = times[2] / std::max(times[1], 0.01);
        std::printf("hostile import, %s: 0.68 MB %.0f ms (%d favorites), %.1f MB %.0f ms, %.1f MB "
                    "%.0f ms (%d favorites, %.1f us each); five times the bytes took %.1f times "
                    "as long\n",
                    shape.name, times[0], added[0], large / 5, times[1], large, times[2], added[2],
                    added[2] ? times[2] * 1000 / added[2] : 0.0, growth);
        // Linear (about 5; quadratic would be about 25); a handful of favorites in under 1 s.
        met = met && growth < 8 && (!shape.few_links || times[2] < 1000);
        if (!shape.few_links) {
            // What the file system alone takes for as many such files, made as directly as it
            // can: the floor under an import that must write one file per favorite.
            double floor = bench::percentile(file_system_floor(folders, added[2], kRuns), 0.5);
            std::printf("  the file system alone for %d such files: %.0f ms; the import took "
                        "%.2f times that\n",
                        added[2], floor, times[2] / std::max(floor, 0.01));
            met = met && times[2] < 1.5 * floor;
        }
    }
    return met ? 0 : 1;
}
