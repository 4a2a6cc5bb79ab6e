#pragma once

#include <chrono>
#include <string_view>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

// Real input under Xvfb, sent through the X server with xdotool (XTEST), so GTK and WebKit see
// exactly what a user's keyboard and mouse would produce.
//
// Keys go to the window that holds the X input focus. Under Xvfb there is no window manager, so
// a newly shown window does not get the focus by itself: call focus() first (it presents the
// window and waits until it is active), then grab the focus of the widget that should get keys.
//
// Each call first runs pending GTK work (so new widgets have their size and place), and returns
// once the X server has delivered the resulting events and GTK has dispatched them. What a page
// does with them happens later in the web process: wait for that with run_until().
namespace testing_support::xdo {

enum class Button { left = 1, middle = 2, right = 3 };

// Presents the window and waits until it is the active window. Returns whether it became active.
bool focus(GtkWindow* window, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Presses and releases keys, given as xdotool key names separated by spaces: "ctrl+n",
// "Tab Tab", "KP_Left", "shift+F10".
void key(std::string_view keys);

// Holds a key down (or lets it go) until the matching call: "ctrl".
void key_down(std::string_view key_name);
void key_up(std::string_view key_name);

// Types the text character by character.
void type(std::string_view text);

// Clicks at (x, y) relative to the widget's top left corner. The widget must be realized.
void click(GtkWidget* widget, int x, int y, Button button = Button::left);
void right_click(GtkWidget* widget, int x, int y);

// Clicks at a point of the screen.
void click_screen(int x, int y, Button button = Button::left);

// Moves the pointer to (x, y) relative to the widget, without clicking (hover).
void move(GtkWidget* widget, int x, int y);

} // namespace testing_support::xdo
