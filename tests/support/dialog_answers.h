#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

// Answers to GTK's own dialogs as a user gives them, for a DialogResponder's action: the code
// under test waits in the dialog's loop, so the answers come from timers.
namespace testing_support {

// Presses a dialog's button every `interval` while the dialog's run waits for an answer, until the
// dialog is hidden or destroyed: a file chooser refuses Save until it has read its folder, and
// while GTK's question whether to replace a file is up, and runs again when its caller asks again.
// `next` gives the button to press now; GTK_RESPONSE_NONE presses nothing this time. Nothing is
// pressed on a dialog that has its answer, has another dialog of its own above it, is not shown or
// is being taken down. A short interval is a user pressing again and again.
void press_until_taken(GtkWindow* dialog, std::function<int()> next,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(100));
void press_until_taken(GtkWindow* dialog, int response,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// What a user does in a Save As chooser before pressing Save: the folder, the file type (the
// start of the filter's shown name; empty keeps the chooser's) and the name typed (empty keeps
// the suggested one).
struct SaveAsChoice {
    std::filesystem::path folder;
    std::string type;
    std::string name;
};
void fill_save_as(GtkWindow* chooser, const SaveAsChoice& choice);

// Presses the print dialog's button once the dialog has found the printer its settings name
// (before that, Print prints nowhere). One press only: a second could reach the dialog as it is
// taken down.
void press_when_printer_found(GtkWindow* dialog, int response);

} // namespace testing_support
