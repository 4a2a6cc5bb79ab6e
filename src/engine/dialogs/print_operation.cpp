#include "dialogs/print_operation.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/main_loop.h"
#include "base/signal_handler.h"
#include "dialogs/print_setup.h"

#include <glib.h>
#include <gtk/gtkunixprint.h>

namespace platform {
namespace {

PrintOperationFactory& factory_slot() {
    static PrintOperationFactory factory;
    return factory;
}

// Waits for the end of one print job: "finished" always comes, after "failed" when it failed.
// Not base/async_call.h's wait_for_call: that waits for one GIO callback that comes exactly once
// and may come after the wait; a print job answers with two signals, whose handlers must be gone
// when the wait ends (a quit) while the operation lives on. Connecting them for the wait's own
// length, as here, is that safe form; adapting the signals to a callback would add a task and
// handlers to disconnect from inside it.
class JobWatch {
public:
    explicit JobWatch(WebKitPrintOperation* operation)
        : finished_(SignalHandler::connect(operation, "finished", G_CALLBACK(on_finished), this)),
          failed_(SignalHandler::connect(operation, "failed", G_CALLBACK(on_failed), this)) {}
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    // True when the job printed; error() tells why it did not.
    bool wait() {
        wait_until([this] { return done_; });
        return done_ && error_.empty();
    }
    const std::string& error() const { return error_; }

private:
    static void on_finished(WebKitPrintOperation*, gpointer data) {
        static_cast<JobWatch*>(data)->done_ = true;
    }
    static void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
        auto* self = static_cast<JobWatch*>(data);
        self->error_ = error && error->message ? error->message : "Printing failed";
    }

    SignalHandler finished_;
    SignalHandler failed_;
    bool done_ = false;
    std::string error_;
};

// GTK's print dialog as WebKit shows it: WebKit itself lays out several pages per sheet, page
// sets, order, copies and scale.
constexpr auto kWebKitPrintCapabilities = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
    GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_COPIES |
    GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE);

class WebKitPrint : public PrintOperation {
public:
    explicit WebKitPrint(WebKitWebView* view) : operation_(webkit_print_operation_new(view)) {}

    // The dialog is ours and the printing WebKit's print without a dialog: a landscape page
    // that webkit_print_operation_run_dialog prints comes out blank (an empty page in the
    // right size), while the same settings and page setup print whole this way.
    Outcome run_dialog(GtkWindow* parent) override {
        GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
        auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
        gtk_print_unix_dialog_set_manual_capabilities(print_dialog, kWebKitPrintCapabilities);
        gtk_print_unix_dialog_set_settings(print_dialog, kept_print_settings());
        gtk_print_unix_dialog_set_page_setup(print_dialog, kept_page_setup());
        gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
        const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
        GObjectPtr<GtkPrintSettings> settings(
            accepted ? gtk_print_unix_dialog_get_settings(print_dialog) : nullptr);
        auto setup = GObjectPtr<GtkPageSetup>::ref(
            accepted ? gtk_print_unix_dialog_get_page_setup(print_dialog) : nullptr);
        gtk_widget_destroy(dialog);
        if (!accepted)
            return Outcome::Cancelled;
        // What the user chose in the dialog holds for the next print too.
        keep_print_settings(settings.get());
        keep_page_setup(setup.get());
        webkit_print_operation_set_print_settings(operation_.get(), settings.get());
        webkit_print_operation_set_page_setup(operation_.get(), setup.get());
        JobWatch job(operation_.get());
        webkit_print_operation_print(operation_.get());
        return job.wait() ? Outcome::Printed : Outcome::Failed;
    }

private:
    GObjectPtr<WebKitPrintOperation> operation_;
};

} // namespace

std::unique_ptr<PrintOperation> make_print_operation(WebKitWebView* view) {
    if (factory_slot())
        return factory_slot()(view);
    return std::make_unique<WebKitPrint>(view);
}

void set_print_operation_factory(PrintOperationFactory factory) {
    factory_slot() = std::move(factory);
}

void print_to_pdf(WebKitWebView* view, const std::string& path) {
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_copy(kept_print_settings()));
    // GTK's file printer carries a translated name.
    gtk_print_settings_set_printer(settings.get(), g_dgettext("gtk30", "Print to File"));
    // The whole page once, whatever the last print asked for.
    gtk_print_settings_set_n_copies(settings.get(), 1);
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    webkit_print_operation_set_page_setup(operation.get(), kept_page_setup());
    JobWatch job(operation.get());
    webkit_print_operation_print(operation.get());
    if (!job.wait())
        throw Error("The page could not be printed: " +
                    (job.error().empty() ? std::string("the program is quitting") : job.error()));
}

} // namespace platform
