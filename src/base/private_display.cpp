#include "base/private_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace platform {

void run_with_display(int argc, char** argv, const char* guard_variable) {
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    // Without a session bus GLib would start one on this display, and its accessibility bus,
    // whose socket lies in our temporary folder, would outlive the folder: later sandboxed web
    // processes on that display then fail to mount it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    if (std::getenv(guard_variable)) {
        std::cerr << "xvfb-run started " << argv[0] << " without a display\n";
        std::exit(1);
    }
    setenv(guard_variable, "1", 1);
    std::error_code error;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (self.empty())
        self = argv[0];
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                            const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24"),
                            self.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::cerr << "cannot run xvfb-run: " << std::strerror(errno) << '\n';
    std::exit(1);
}

} // namespace platform
