#pragma once

#include "app/main_window.h"

#include <stdexcept>
#include <string>

// The one way tests and benchmarks reach inside the main window: its widgets and objects by their
// ids in the layout, and the few parts that are not in the layout. The window's own code and the
// rest of the program use its public methods only.
struct MainWindowTestAccess {
    // The object with this id in the window's layout (or in the Document Info views, once built);
    // throws when there is none, or when it is not a T.
    template <typename T> static T* find(TfrmMyBrowser& window, const std::string& id) {
        for (const Glib::RefPtr<Gtk::Builder>& builder :
             {window.builder_, window.document_info_builder_}) {
            if (!builder)
                continue;
            GObject* object = gtk_builder_get_object(builder->gobj(), id.c_str());
            if (!object)
                continue;
            if (auto* typed = dynamic_cast<T*>(Glib::wrap_auto(object, false)))
                return typed;
            throw std::logic_error("The main window's " + id + " is of another type (" +
                                   G_OBJECT_TYPE_NAME(object) + ")");
        }
        throw std::logic_error("The main window's layout has no " + id);
    }

    static TfrmMyBrowser::BrowserPtr& main_browser(TfrmMyBrowser& window) {
        return window.WebBrowser1;
    }
    // The browser the window's tab-change handlers last left.
    static TfrmMyBrowser::BrowserPtr& last_browser(TfrmMyBrowser& window) {
        return window.FLastBrowser;
    }
    static TFavoritesMenu& favorites_menu(TfrmMyBrowser& window) { return *window.FFavoritesMenu; }
    static THistoryMenu& history_menu(TfrmMyBrowser& window) { return *window.FHistoryMenu; }
};
