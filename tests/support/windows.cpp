/*
 * Finds the program's GTK windows and widgets and waits for them by running the main loop. Window
 * searches start from the visible top-level windows; widget searches walk a tree depth first with
 * a caller's test. The waits re-check their condition through run_until. DialogResponder polls
 * from a timeout source, so it also runs inside the nested loop of a modal dialog.
 */
#include "support/windows.h"

#include "support/main_loop.h"

#include <gtk/gtk.h>

namespace testing_support {
namespace {

std::vector<GtkWindow*> shown_toplevels() {
    std::vector<GtkWindow*> result;
    // Only the list is freed here. The windows are borrowed, so a returned pointer is good only
    // until its window is destroyed.
    g_autoptr(GList) all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        auto* window = GTK_WINDOW(l->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)))
            result.push_back(window);
    }
    return result;
}

bool is_of_type(GtkWidget* widget, std::string_view type_name) {
    // The lookup gives 0 for a type that is not registered yet, so a dialog class not used so far
    // simply does not match.
    GType wanted = g_type_from_name(std::string(type_name).c_str());
    return wanted && g_type_is_a(G_OBJECT_TYPE(widget), wanted);
}

template <typename Match> GtkWidget* find_widget(GtkWidget* root, const Match& match) {
    if (!root)
        return nullptr;
    // A parent is tested before its children and the search stops at the first match, so an outer
    // widget wins over one nested in it.
    if (match(root))
        return root;
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    GtkWidget* found = nullptr;
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* l = children; l && !found; l = l->next)
        found = find_widget(GTK_WIDGET(l->data), match);
    // A notebook's pages that are not shown are children too; a dialog's content area as well.
    return found;
}

} // namespace

std::vector<GtkWindow*> windows_titled(std::string_view prefix) {
    std::vector<GtkWindow*> result;
    for (GtkWindow* window : shown_toplevels()) {
        const char* title = gtk_window_get_title(window);
        // A title shorter than the prefix cannot match, and an empty prefix matches every window
        // that has a title.
        if (title && std::string_view(title).substr(0, prefix.size()) == prefix)
            result.push_back(window);
    }
    return result;
}

GtkWindow* wait_for_window(std::string_view prefix, std::chrono::milliseconds limit) {
    GtkWindow* found = nullptr;
    run_until(
        [&] {
            auto windows = windows_titled(prefix);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        limit);
    return found;
}

void close_windows_titled(std::string_view prefix) {
    for (GtkWindow* window : windows_titled(prefix))
        gtk_widget_hide(GTK_WIDGET(window));
    run_pending();
}

GtkWidget* find_named(GtkWidget* root, std::string_view name) {
    return find_widget(root, [&](GtkWidget* w) { return gtk_widget_get_name(w) == name; });
}

GtkWidget* find_typed(GtkWidget* root, std::string_view type_name) {
    return find_widget(root, [&](GtkWidget* w) { return is_of_type(w, type_name); });
}

bool wait_for_paint(GtkWidget* widget, std::chrono::milliseconds limit) {
    // The widget has no frame clock until it is realized.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock)
        return false;
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    gtk_widget_queue_draw(widget);
    const bool done = run_until([&] { return painted; }, limit);
    // The handler writes to the local flag, so it must be disconnected even after a timeout; a
    // later frame would otherwise write to a dead stack slot.
    g_signal_handler_disconnect(clock, handler);
    return done;
}

std::string text_of(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_TEXT_VIEW(widget)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // FALSE leaves out text that tags make invisible.
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return text;
    }
    if (GTK_IS_ENTRY(widget))
        return gtk_entry_get_text(GTK_ENTRY(widget));
    return {};
}

DialogResponder::DialogResponder(std::string type_name, std::function<void(GtkWindow*)> action)
    : type_name_(std::move(type_name)), action_(std::move(action)) {
    source_ = g_timeout_add(20, reinterpret_cast<GSourceFunc>(poll), this);
}

DialogResponder::~DialogResponder() {
    // The id is still valid here because poll() always asks to continue.
    g_source_remove(source_);
}

int DialogResponder::poll(void* data) {
    auto* self = static_cast<DialogResponder*>(data);
    for (GtkWindow* window : shown_toplevels()) {
        // The mark goes with the window, so a later window at the same address is new.
        if (!gtk_widget_get_mapped(GTK_WIDGET(window)) ||
            !is_of_type(GTK_WIDGET(window), self->type_name_) ||
            g_object_get_data(G_OBJECT(window), "zelvane-test-responder") == self)
            continue;
        // Marked before the action runs, since the action may destroy the window.
        g_object_set_data(G_OBJECT(window), "zelvane-test-responder", self);
        ++self->seen_;
        self->action_(window);
        // The action may also have destroyed other windows in this list, so the rest wait for the
        // next tick, 20 ms later.
        break;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace testing_support
