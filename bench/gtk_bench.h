#pragma once

#include "bench_env.h"

#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include <exception>
#include <functional>
#include <iostream>

namespace bench {

// The main() of a benchmark that runs GTK and WebKit in its own process: a display (its own Xvfb
// when there is none), a private HOME, GTK, then `run`, whose result is the exit status; an
// exception ends it with status 2. `application_name`, when given, is the one the program itself
// sets (the main window reads it).
inline int run_gtk_bench(int argc, char** argv, const char* name, const std::function<int()>& run,
                         const char* application_name = nullptr) {
    ensure_display();
    const PrivateHome home;
    if (application_name)
        Glib::set_application_name(application_name);
    Gtk::Main kit(argc, argv, false);
    try {
        return run();
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << '\n';
        return 2;
    }
}

} // namespace bench
