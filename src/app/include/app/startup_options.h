#pragma once

#include <string>
#include <vector>

class TfrmMyBrowser;

// What the command line asks for.
struct StartupOptions {
    bool show_help = false;
    bool show_version = false;
    std::string address;    // opened in the first tab instead of the home page
    std::string screenshot; // save a picture of the window here once the page has loaded, then quit
    bool print_when_loaded = false; // write "loaded" to standard output when the first page is in
    bool dump = false;              // --dump was given
    std::string dump_view;          // --dump=VIEW: write that view of the addresses' pages and exit
    std::vector<std::string> dump_addresses; // every address given with --dump, or "-"
    bool dump_json = false;                  // --format=json
};

// An address argument that names an existing file (by a path from the current folder or from
// the root) becomes that file's address. Throws std::runtime_error for an unknown option, a
// missing value, a view that cannot be dumped (an empty one too), --dump without an address, or
// a format other than text or json.
StartupOptions ParseStartupOptions(int argc, char** argv);
std::string StartupHelpText();

// Saves the window to a PNG file after the first page has loaded, then closes it.
void ArrangeScreenshot(TfrmMyBrowser& window, const std::string& path);
// Writes "loaded" and a line end to standard output once the first page has loaded (benchmarks
// wait for it).
void ArrangeLoadReport(TfrmMyBrowser& window);
