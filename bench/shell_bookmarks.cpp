// Importing and exporting a large bookmark file: 5 MB of the Netscape format with nested folders,
// links with dates and icons as browsers write them, titles that repeat (many "Home" pages) and
// the tag case of both upper- and lower-case writers. Import must grow linearly with the file.

#include "bench_env.h"
#include "shell_bench.h"

#include "places/bookmark_html.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

int main(int argc, char** argv) {
    // --mb N: another size for the timed files (the default is the 5 MB the target is set for).
    double megabytes = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = std::atof(argv[i + 1]);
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
    return worst < 1000 ? 0 : 1;
}
