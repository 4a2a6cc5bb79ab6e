/*
 * Sends X11 input to the program by running the xdotool command. The public input functions build
 * an argument list and hand it to run_xdotool, which brings GTK and the X server into step before
 * and after the child process. Functions that take a widget first convert its coordinates to
 * screen coordinates. Key input names no window, so a test calls focus() first.
 */
#include "support/xdo.h"

#include "support/main_loop.h"

#include <gtk/gtk.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support::xdo {

namespace {

void run_xdotool(std::vector<std::string> args) {
    GdkDisplay* display = gdk_display_get_default();
    run_pending();
    // Sends out requests still buffered here, so xdotool acts on windows as the program last set
    // them.
    gdk_display_flush(display);

    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // argv points into the strings of args, so args must not change from here until the spawn
    // returns.
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    g_autofree char* err = nullptr;
    int status = 0;
    g_autoptr(GError) error = nullptr;
    // The main loop does not run while this waits, so the program handles the input only in the
    // run_pending below.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      &err, &status, &error) ||
        !g_spawn_check_wait_status(status, &error)) {
        std::string command;
        for (const auto& arg : args) {
            command += arg + ' ';
        }
        // Either failing call sets error; err stays null when the process could not be started.
        throw std::runtime_error(command + "failed: " + error->message + " " + (err ? err : ""));
    }

    // xdotool's requests were processed before it exited, so after one round trip of ours the
    // events they caused are queued in our connection.
    gdk_display_sync(display);
    run_pending();
}

std::pair<int, int> screen_point(GtkWidget* widget, int x, int y) {
    run_pending();
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(toplevel);
    int tx = 0;
    int ty = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, toplevel, x, y, &tx, &ty)) {
        throw std::runtime_error("xdo: the widget is not realized in a window");
    }
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    // With the window's origin at (100, 200) and the widget at (10, 40) in it, the widget's point
    // (5, 5) gives (115, 245).
    return {origin_x + tx, origin_y + ty};
}

} // namespace

bool focus(GtkWindow* window, std::chrono::milliseconds limit) {
    gtk_window_present(window);
    // Presenting is only a request; the window becomes active when later events are handled, so
    // the loop must run.
    return run_until([window] { return gtk_window_is_active(window) != FALSE; }, limit);
}

void key(std::string_view keys) {
    std::vector<std::string> args{"key"};
    std::string current;
    for (char c : keys) {
        if (c == ' ') {
            if (!current.empty()) {
                // The exchange empties current, and empty pieces are skipped: "ctrl+a  Tab" gives
                // the two arguments "ctrl+a" and "Tab" despite the double space.
                args.push_back(std::exchange(current, {}));
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        args.push_back(current);
    }
    run_xdotool(std::move(args));
}

void key_down(std::string_view key_name) {
    run_xdotool({"keydown", std::string(key_name)});
}

void key_up(std::string_view key_name) {
    run_xdotool({"keyup", std::string(key_name)});
}

void type(std::string_view text) {
    // The "--" ends the options, so a text such as "-x" is typed and not parsed.
    run_xdotool({"type", "--", std::string(text)});
}

namespace {
// xdotool's --sync waits for the pointer to move, which never happens when it is already there.
std::vector<std::string> move_to(int x, int y) {
    int px = -1, py = -1;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
    if (px == x && py == y)
        return {"mousemove", std::to_string(x), std::to_string(y)};
    return {"mousemove", "--sync", std::to_string(x), std::to_string(y)};
}
} // namespace

void click_screen(int x, int y, Button button) {
    // Move and click go into one xdotool command, which runs them in that order.
    auto args = move_to(x, y);
    args.emplace_back("click");
    args.emplace_back(std::to_string(static_cast<int>(button)));
    run_xdotool(std::move(args));
}

void click(GtkWidget* widget, int x, int y, Button button) {
    const auto [sx, sy] = screen_point(widget, x, y);
    click_screen(sx, sy, button);
}

void right_click(GtkWidget* widget, int x, int y) {
    click(widget, x, y, Button::right);
}

void move(GtkWidget* widget, int x, int y) {
    const auto [sx, sy] = screen_point(widget, x, y);
    run_xdotool(move_to(sx, sy));
}

} // namespace testing_support::xdo
