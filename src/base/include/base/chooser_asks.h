#pragma once

#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <vector>

namespace platform {

// The choosers of one question for a file name that may be asked again (a name that takes an
// extension and then names an existing file): a new chooser for each ask, hidden after its run
// and kept until the question ends. A Save pressed twice may leave GTK still checking the typed
// name in the last chooser; run again, that chooser would take the new name without asking
// whether to replace its file. And GTK's check reads the freed parts of a chooser taken down
// meanwhile.
class ChooserAsks {
public:
    // Keeps the new chooser; the caller sets it up, then runs it here.
    Gtk::FileChooserDialog& add(std::unique_ptr<Gtk::FileChooserDialog> chooser) {
        choosers_.push_back(std::move(chooser));
        return *choosers_.back();
    }
    // Runs the chooser and hides it; gives its response.
    static int run(Gtk::FileChooserDialog& chooser) {
        const int response = chooser.run();
        chooser.hide();
        return response;
    }

private:
    std::vector<std::unique_ptr<Gtk::FileChooserDialog>> choosers_;
};

} // namespace platform
