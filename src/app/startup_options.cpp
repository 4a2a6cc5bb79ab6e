/*
 * Turns the command line into StartupOptions, supplies the help text and ties actions to the
 * completion of the window's main document. ParseStartupOptions gathers the options in one pass
 * and checks how they combine after the loop, so --format may come before --dump. A wrong command
 * line leaves it as a std::runtime_error whose text is meant for the user. ArrangeLoadReport and
 * ArrangeScreenshot only register for a later signal, so they must be called before the document
 * completes.
 */
#include "app/startup_options.h"

#include "app/dump.h"
#include "app/main_window.h"

#include "engine/address.h"

#include <gdkmm/pixbuf.h>

#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

StartupOptions ParseStartupOptions(int argc, char** argv) {
    StartupOptions options;
    std::vector<std::string> addresses;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            // Parsing goes on after this, so a wrong option later in the line still throws.
            options.show_help = true;
        } else if (arg == "-v" || arg == "--version") {
            options.show_version = true;
        } else if (arg == "--screenshot") {
            if (i + 1 >= argc)
                throw std::runtime_error("--screenshot needs a file name");
            // The next argument is taken whatever it looks like, so a file name may start with a
            // dash; ++i keeps the loop from reading it again as an option.
            options.screenshot = argv[++i];
        } else if (arg.starts_with("--screenshot=")) {
            // 13 is the length of "--screenshot="; the same counting gives 7 for "--dump=" and 9
            // for "--format=". A changed option name needs its number changed too.
            options.screenshot = arg.substr(13);
        } else if (arg == "--dump") {
            if (i + 1 >= argc)
                throw std::runtime_error("--dump needs a view");
            options.dump = true;
            options.dump_view = argv[++i];
        } else if (arg.starts_with("--dump=")) {
            options.dump = true;
            options.dump_view = arg.substr(7);
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            std::string format;
            if (arg == "--format") {
                if (i + 1 >= argc)
                    throw std::runtime_error("--format needs text or json");
                format = argv[++i];
            } else {
                format = arg.substr(9);
            }
            // Both spellings meet here, so the value is checked in one place.
            if (format != "text" && format != "json")
                throw std::runtime_error("unknown format '" + format +
                                         "'; the formats are text and json");
            options.dump_json = format == "json";
        } else if (arg == "--print-when-loaded") {
            options.print_when_loaded = true;
        } else if (arg == "--") {
            // Everything after "--" is an address, even with a leading dash. The inner loop uses
            // up i, which ends the outer loop as well.
            for (++i; i < argc; ++i)
                addresses.emplace_back(argv[i]);
        } else if (arg.starts_with("-") && arg.size() > 1) {
            // A lone "-" has size 1 and so is taken as an address, which the dump needs for
            // reading addresses from standard input.
            throw std::runtime_error("unknown option " + std::string(arg));
        } else {
            addresses.emplace_back(arg);
        }
    }
    // A window opens the last address given; a dump takes them all.
    if (!addresses.empty())
        options.address = addresses.back();
    // With help or version asked for, the dump's own checks are skipped, so "--help --dump=" does
    // not fail over the missing view.
    if (!options.show_help && !options.show_version && options.dump) {
        if (options.dump_view.empty())
            throw std::runtime_error("--dump needs the name of a view; the views are " +
                                     DumpViewNames());
        if (!IsDumpView(options.dump_view))
            throw std::runtime_error("cannot dump the view '" + options.dump_view +
                                     "'; the views are " + DumpViewNames());
        // An empty argument still counts as an entry in the list, so the last address is tested as
        // well.
        if (addresses.empty() || options.address.empty())
            throw std::runtime_error("--dump needs the address of a page");
        // "-" is kept as it is, because turning it into an address would lose its meaning of
        // standard input.
        for (const std::string& address : addresses)
            options.dump_addresses.push_back(
                address == "-" ? address : platform::address_from_command_line(address));
    }
    if (options.dump_json && !options.dump)
        throw std::runtime_error("--format is for --dump");
    options.address = platform::address_from_command_line(options.address);
    return options;
}

// The views are written out by hand here, while the error texts in ParseStartupOptions take them
// from DumpViewNames(); a new view has to be added in both places.
std::string StartupHelpText() {
    return "Usage: zelvane [OPTION]... [URL]\n"
           "A tabbed web browser and page inspector.\n"
           "Opens URL (an address, a host name or the path of a local file) in the first tab,\n"
           "or the home page when none is given.\n\n"
           "  -h, --help             show this help and exit\n"
           "  -v, --version          show the version and exit\n"
           "      --screenshot FILE  save a PNG picture of the window once the first page has\n"
           "                         loaded, then quit\n"
           "      --print-when-loaded  write \"loaded\" to standard output once the first page\n"
           "                         has loaded\n"
           "      --dump=VIEW URL    load URL without showing a window, write one view of its\n"
           "                         page to standard output in UTF-8 and exit: links, frames,\n"
           "                         images, fields, objects (the forms' tree), source, text,\n"
           "                         cookies or events (the event log of the load), or all.\n"
           "                         Exit status 0, 1 when the page did not load, 2 for a wrong\n"
           "                         view name. Runs under a private Xvfb when there is no\n"
           "                         display.\n"
           "      --dump=VIEW URL... several pages, a few at a time, each after a line\n"
           "                         \"==> URL <== loaded\" (or \"failed: why\"); \"-\" reads the\n"
           "                         addresses from standard input, one a line. Exit status 1\n"
           "                         when any page failed.\n"
           "      --format=json      with --dump: one JSON object a page and view and line:\n"
           "                         {\"url\", \"view\", \"status\", \"lines\"}\n";
}

namespace {
// Runs once, when the main browser's top document first completes.
void on_first_page(TfrmMyBrowser& window, const std::function<void()>& action) {
    // The slot has to disconnect itself, but its connection exists only once
    // OnMainDocumentComplete has returned. Both sides therefore share this object, which is filled
    // in after the slot is made.
    auto connection = std::make_shared<sigc::connection>();
    *connection = window.OnMainDocumentComplete([connection, action] {
        // Disconnected before the action runs, so a completion that the action sets off cannot
        // start it again.
        connection->disconnect();
        action();
    });
}
} // namespace

void ArrangeLoadReport(TfrmMyBrowser& window) {
    // std::endl flushes, so a program reading through a pipe sees the line at once.
    on_first_page(window, [] { std::cout << "loaded" << std::endl; });
}

// The window is held by reference here and in the timer, so it must outlive both.
void ArrangeScreenshot(TfrmMyBrowser& window, const std::string& path) {
    window.OnMainDocumentComplete([&window, path] {
        // Give the page a moment to paint before the picture is taken.
        Glib::signal_timeout().connect_once(
            [&window, path] {
                auto gdk_window = window.get_window();
                // Copies the window's area as drawn, from its top left corner at its present size;
                // the result is null when that fails.
                auto picture =
                    Gdk::Pixbuf::create(gdk_window, 0, 0, window.get_width(), window.get_height());
                if (picture)
                    picture->save(path, "png");
                else
                    std::cerr << "zelvane: could not take the screenshot\n";
                // Reached with or without a picture, so a failed copy does not leave the window
                // open.
                window.hide();
            },
            700);
    });
}
