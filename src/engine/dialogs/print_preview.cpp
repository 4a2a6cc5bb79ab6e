/*
 * Prints a page to a temporary PDF and shows it in a window with a WebKit view of its own. The
 * window owns the file, so the PDF lasts as long as the window does. Its Print button prints the
 * live page again through the print dialog, not the PDF, and is disabled once that page's view is
 * destroyed. Navigation in the viewer is held to the PDF's address, apart from redirects.
 */
#include "print_preview.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/settings.h"
#include "base/signal_handler.h"
#include "base/user_message.h"
#include "dialogs/print_operation.h"
#include "engine/offline_mode.h"
#include "engine/web_context.h"

#include "dialog_support.h"

#include <glib/gstdio.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace platform {
namespace {

// A PDF file of ours, removed with its owner.
class TemporaryPdf {
public:
    TemporaryPdf() {
        // In our cache folder, which the sandboxed web process of the viewer may read.
        auto pattern = (cache_directory() / "preview-XXXXXX.pdf").string();
        // Replaces the X's inside the string itself with a unique name and creates the file, so
        // pattern holds the real path afterwards.
        int fd = g_mkstemp(pattern.data());
        if (fd < 0)
            throw Error("No temporary file for the print preview could be made");
        // Only the path is needed: the print job writes to the file by its address.
        g_close(fd, nullptr);
        path_ = pattern;
    }
    ~TemporaryPdf() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::filesystem::remove(path_, ignored);
    }
    // A copy would remove the same file a second time, while the other owner may still need it.
    TemporaryPdf(const TemporaryPdf&) = delete;
    TemporaryPdf& operator=(const TemporaryPdf&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class PreviewWindow : public Gtk::Window {
public:
    // Builds the buttons and the viewer, and starts loading the PDF last, when the handlers it
    // depends on are connected. The file must already be printed.
    PreviewWindow(WebKitWebView* page, std::unique_ptr<TemporaryPdf> pdf)
        : page_(page), pdf_(std::move(pdf)), box_(Gtk::ORIENTATION_VERTICAL) {
        const char* title = webkit_web_view_get_title(page);
        set_title(std::string(kPrintPreviewTitle) +
                  (title && *title ? " - " + std::string(title) : ""));
        set_default_size(800, 900);
        if (GtkWindow* parent = window_of(GTK_WIDGET(page)))
            gtk_window_set_transient_for(GTK_WINDOW(gobj()), parent);

        print_.set_label("_Print...");
        print_.set_use_underline(true);
        close_.set_label("_Close");
        close_.set_use_underline(true);
        print_.signal_clicked().connect([this] { print(); });
        close_.signal_clicked().connect([this] { hide(); });
        buttons_.set_layout(Gtk::BUTTONBOX_START);
        buttons_.set_spacing(6);
        buttons_.set_border_width(6);
        buttons_.add(print_);
        buttons_.add(close_);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);

        // The PDF shows in WebKit's own viewer, in a view that goes nowhere else.
        content_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
        // Needs the content manager made just above, and is bound before the viewer that uses the
        // same manager exists.
        offline_.emplace(content_.get());
        GtkWidget* viewer =
            GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_web_context(),
                                    "user-content-manager", content_.get(), nullptr));
        viewer_ = WEBKIT_WEB_VIEW(viewer);
        g_signal_connect(viewer, "decide-policy", G_CALLBACK(stay_on_file), this);
        g_signal_connect(viewer, "create", G_CALLBACK(no_windows), nullptr);
        gtk_box_pack_start(GTK_BOX(box_.gobj()), viewer, TRUE, TRUE, 0);
        add(box_);
        show_all();

        // The page's tab may close while the preview is open; Print then has nothing to print.
        page_destroyed_ =
            SignalHandler::connect(page, "destroy", G_CALLBACK(on_page_destroyed), this);
        g_autofree char* uri = g_filename_to_uri(pdf_->path().c_str(), nullptr, nullptr);
        // Must be set before the load starts, since stay_on_file() compares the viewer's first
        // navigation with it and would otherwise refuse the PDF itself.
        file_uri_ = uri;
        webkit_web_view_load_uri(viewer_, uri);
    }

    const std::string& pdf_path() const { return pdf_->path(); }

private:
    // Runs the dialog over the preview. Only a failure brings a message; a cancelled dialog just
    // returns to the preview.
    void print() {
        if (!page_)
            return;
        if (make_print_operation(page_)->run_dialog(GTK_WINDOW(gobj())) ==
            PrintOperation::Outcome::Failed)
            ShowMessage("The page could not be printed.", MessageKind::Error);
    }

    // Clears the borrowed pointer, so print() cannot reach a destroyed view, and greys out the
    // button to show it.
    static void on_page_destroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<PreviewWindow*>(data);
        self->page_ = nullptr;
        self->print_.set_sensitive(false);
    }

    // Returning FALSE leaves the decision to WebKit's default handling; TRUE says it was settled
    // here. A click on a link inside the PDF leads to another address and is therefore ignored,
    // while the load of file_uri_ goes through.
    static gboolean stay_on_file(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
        // Other decisions, such as those on responses, carry no navigation decision to cast to and
        // keep their default.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        auto* self = static_cast<PreviewWindow*>(data);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (webkit_navigation_action_is_redirect(action) || (uri && self->file_uri_ == uri))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Answers a request for a new window with no view, so none opens.
    static GtkWidget* no_windows(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }

    // Borrowed from the tab, and null once that view is destroyed.
    WebKitWebView* page_;
    SignalHandler page_destroyed_;
    std::unique_ptr<TemporaryPdf> pdf_;
    std::string file_uri_;
    GObjectPtr<WebKitUserContentManager> content_;
    // Declared after content_, so it is destroyed first, while this window still holds the manager
    // it was bound to. It is optional because the manager is made only in the constructor's body.
    std::optional<OfflineBinding> offline_;
    WebKitWebView* viewer_ = nullptr;
    Gtk::Box box_;
    Gtk::ButtonBox buttons_;
    Gtk::Button print_;
    Gtk::Button close_;
};

} // namespace

// Waits for the print job to end before any window is made. If printing throws, the local owner
// removes the temporary file and no preview appears.
void show_print_preview(WebKitWebView* view) {
    auto pdf = std::make_unique<TemporaryPdf>();
    print_to_pdf(view, pdf->path());
    own_window(new PreviewWindow(view, std::move(pdf)));
}

} // namespace platform
