#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

// The printing of one page as the user chooses it in the print dialog. The program's own is
// WebKit's print operation with GTK's print dialog; tests put a double in its place.
class PrintOperation {
public:
    enum class Outcome { Printed, Cancelled, Failed };
    virtual ~PrintOperation() = default;
    // Shows the print dialog over the parent and prints as the user chose; returns once the job
    // is done.
    virtual Outcome run_dialog(GtkWindow* parent) = 0;
};

// The print operation for a view's page, with the program's kept print settings and page setup.
std::unique_ptr<PrintOperation> make_print_operation(WebKitWebView* view);

using PrintOperationFactory = std::function<std::unique_ptr<PrintOperation>(WebKitWebView*)>;
// Replaces the print operation that make_print_operation makes; an empty function restores
// WebKit's.
void set_print_operation_factory(PrintOperationFactory factory);

// Prints the view's page into a PDF file, without a dialog, with the kept page setup. Throws
// platform::Error when printing fails.
void print_to_pdf(WebKitWebView* view, const std::string& path);

} // namespace platform
