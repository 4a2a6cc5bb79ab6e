#include "support/dialog_answers.h"

#include "base/gobject_ptr.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

namespace testing_support {
namespace {

// A pending press: owned by its timer.
class Presser {
public:
    Presser(GtkWindow* dialog, std::function<int()> next)
        : dialog_(platform::GObjectPtr<GtkWidget>::ref(GTK_WIDGET(dialog))),
          next_(std::move(next)) {}

    static gboolean tick(gpointer data) {
        auto* self = static_cast<Presser*>(data);
        GtkWidget* dialog = self->dialog_.get();
        if (gtk_widget_in_destruction(dialog) || !gtk_widget_get_mapped(dialog))
            return G_SOURCE_REMOVE;
        // A dialog's run holds the grab while it waits for the user. Nothing is pressed when
        // the grab is not the dialog's: it has its answer and is its caller's again (reading the
        // choice, or about to run it again), or a dialog of its own is above it (GTK asks whether
        // to replace a file after reading the file's details, outside any press), or the press
        // that asked it is still running.
        GtkWidget* grab =
            gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(dialog)));
        if (self->pressing_ || grab != dialog)
            return G_SOURCE_CONTINUE;
        const int response = self->next_();
        if (response == GTK_RESPONSE_NONE)
            return G_SOURCE_CONTINUE;
        self->pressing_ = true;
        gtk_dialog_response(GTK_DIALOG(dialog), response);
        self->pressing_ = false;
        return G_SOURCE_CONTINUE;
    }

private:
    platform::GObjectPtr<GtkWidget> dialog_;
    std::function<int()> next_;
    bool pressing_ = false;
};

} // namespace

void press_until_taken(GtkWindow* dialog, std::function<int()> next,
                       std::chrono::milliseconds interval) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(interval.count()), &Presser::tick,
                       new Presser(dialog, std::move(next)),
                       [](gpointer data) { delete static_cast<Presser*>(data); });
}

void press_until_taken(GtkWindow* dialog, int response, std::chrono::milliseconds interval) {
    press_until_taken(
        dialog, [response] { return response; }, interval);
}

void fill_save_as(GtkWindow* chooser_window, const SaveAsChoice& choice) {
    auto* chooser = GTK_FILE_CHOOSER(chooser_window);
    gtk_file_chooser_set_current_folder(chooser, choice.folder.c_str());
    if (!choice.type.empty()) {
        g_autoptr(GSList) filters = gtk_file_chooser_list_filters(chooser);
        for (GSList* f = filters; f; f = f->next)
            if (g_str_has_prefix(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)),
                                 choice.type.c_str()))
                gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(f->data));
    }
    if (!choice.name.empty())
        gtk_file_chooser_set_current_name(chooser, choice.name.c_str());
}

void press_when_printer_found(GtkWindow* dialog, int response) {
    struct Answer {
        platform::GObjectPtr<GtkWidget> dialog;
        int response;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 50,
        [](gpointer data) -> gboolean {
            auto* answer = static_cast<Answer*>(data);
            GtkWidget* d = answer->dialog.get();
            if (gtk_widget_in_destruction(d) || !gtk_widget_get_mapped(d))
                return G_SOURCE_REMOVE;
            if (!gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(d)))
                return G_SOURCE_CONTINUE;
            gtk_dialog_response(GTK_DIALOG(d), answer->response);
            return G_SOURCE_REMOVE;
        },
        new Answer{platform::GObjectPtr<GtkWidget>::ref(GTK_WIDGET(dialog)), response},
        [](gpointer data) { delete static_cast<Answer*>(data); });
}

} // namespace testing_support
