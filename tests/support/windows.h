#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

// The program's own windows and dialogs, found as a user sees them: shown top-level windows by
// their title, and their widgets by widget name.
namespace testing_support {

// The shown top-level windows whose title starts with the text.
std::vector<GtkWindow*> windows_titled(std::string_view prefix);
// Waits (running the main loop) until such a window is shown; null after the limit.
GtkWindow* wait_for_window(std::string_view prefix,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));
// Closes (destroys) every shown window whose title starts with the text, then runs what that
// leaves pending.
void close_windows_titled(std::string_view prefix);

// The first widget under root (root included) with this widget name, or null.
GtkWidget* find_named(GtkWidget* root, std::string_view name);
// The first widget under root whose type is, or derives from, the named GType; or null.
GtkWidget* find_typed(GtkWidget* root, std::string_view type_name);
// A label's or a text view's text.
std::string text_of(GtkWidget* widget);

// Asks for the widget to be drawn again and waits (running the main loop) until its window has
// laid out and painted that frame. False when no frame came within the limit, or the widget is
// not realized.
bool wait_for_paint(GtkWidget* widget, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Acts on a modal dialog while the code that opened it waits in it: every 20 ms, each shown
// top-level window of the named type (or a type derived from it) that the action has not seen
// yet is handed to the action. Stops when destroyed.
class DialogResponder {
public:
    DialogResponder(std::string type_name, std::function<void(GtkWindow*)> action);
    ~DialogResponder();
    DialogResponder(const DialogResponder&) = delete;
    DialogResponder& operator=(const DialogResponder&) = delete;
    // How many dialogs the action was given.
    int seen() const { return seen_; }

private:
    static int poll(void* self);

    std::string type_name_;
    std::function<void(GtkWindow*)> action_;
    int seen_ = 0;
    unsigned source_ = 0;
};

} // namespace testing_support
