/*
 * Turns the command line into an error exit with status 2, a printed text, a page dump or the
 * browser window. Parsing, help and version finish before GTK starts, so they need no display. A
 * dump returns RunDump's result without ever making the window.
 */
#include "app/dump.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/startup_options.h"

#include "base/main_loop.h"
#include "base/private_display.h"
#include "base/settings.h"

#include <gtkmm/main.h>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    StartupOptions options;
    try {
        options = ParseStartupOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "zelvane: " << e.what() << "\nTry 'zelvane --help'.\n";
        return 2;
    }
    if (options.show_help) {
        std::cout << StartupHelpText();
        return 0;
    }
    if (options.show_version) {
        std::cout << "Zelvane " << ZELVANE_VERSION << "\n";
        return 0;
    }
    // Must precede Gtk::Main, which opens the display.
    if (options.dump)
        platform::use_private_display_if_none();
    platform::use_usable_base_folders();
    Glib::set_application_name("Zelvane Demo");
    // With false, GTK leaves the C locale in place.
    Gtk::Main kit(argc, argv, false);
    if (options.dump) {
        InstallErrorHandler();
        return RunDump(DumpRequest{.view = options.dump_view,
                                   .addresses = options.dump_addresses,
                                   .json = options.dump_json});
    }
    InstallMessageBox();
    InstallErrorHandler();
    gtk_window_set_default_icon_name("zelvane");

    auto window = TfrmMyBrowser::Create(options.address);
    // Connected before the main loop runs, so the first page's completion cannot be missed.
    if (!options.screenshot.empty())
        ArrangeScreenshot(*window, options.screenshot);
    if (options.print_when_loaded)
        ArrangeLoadReport(*window);
    window->show();
    window->FormShow();
    // Returns once the window is hidden; the window, declared after kit, is destroyed before it.
    kit.run(*window);
    return 0;
}
