// The engine floor of the start-up benchmark: Zelvane's browser control (its web context, page
// scripts, web process module, URL cache and history) alone in a bare window of Zelvane's size,
// with none of the main window's menus, toolbar, panels and status bar. Between the yardstick and
// Zelvane, it tells the window's share of the start-up from that of the engine floor and the C++
// bindings. Prints "loaded" when its first page has loaded and keeps running until it is killed.

#include "base/settings.h"
#include "engine/web_browser.h"

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    platform::use_usable_base_folders();
    Gtk::Main kit(argc, argv, false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    // Asked for first, as the program does.
    auto browser = platform::WebBrowser::create();
    browser->Navigate(argv[1]);
    Gtk::Window window;
    window.set_default_size(806, 629);
    window.add(browser->widget());
    bool told = false;
    browser->DocumentComplete.connect(
        [&told](platform::WebBrowser&, const platform::Dispatch& part, const std::string&) {
            if (told || dynamic_cast<const platform::FrameDispatch*>(&part))
                return;
            told = true;
            std::cout << "loaded" << std::endl;
        });
    window.show_all();
    kit.run(window);
    return 0;
}
