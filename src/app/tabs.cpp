#include "app/main_window.h"

#include "app/message_box.h"

#include "base/errors.h"
#include "wbfuncs/wbfuncs.h"

#include <glib.h>

namespace {
bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}
} // namespace

TfrmMyBrowser::BrowserPtr TfrmMyBrowser::GetActiveBrowser() {
    Gtk::Widget* page = ActivePage();
    auto* box = dynamic_cast<Gtk::Container*>(page);
    if (!box || box->get_children().empty())
        return nullptr;
    if (BrowserPtr browser = BrowserOfPage(page))
        return browser;
    return FLastBrowser;
}

void TfrmMyBrowser::wire_browser_events(const BrowserPtr& browser, bool main_browser) {
    auto& b = *browser;
    b.ProgressChange.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1ProgressChange));
    b.StatusTextChange.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1StatusTextChange));
    b.TitleChange.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1TitleChange));
    b.NewWindow2.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1NewWindow2));
    b.CommandStateChange.connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1CommandStateChange));
    b.DownloadComplete.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1DownloadComplete));
    b.DocumentComplete.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1DocumentComplete));
    b.DownloadBegin.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1DownloadBegin));
    b.HungChange.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowserHungChange));
    b.KeepsNavigatingChange.connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowserKeepsNavigatingChange));
    if (main_browser) {
        b.BeforeNavigate2.connect(sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1BeforeNavigate2));
        b.NavigateComplete2.connect(
            sigc::mem_fun(*this, &TfrmMyBrowser::WebBrowser1NavigateComplete2));
    }
}

Gtk::Widget* TfrmMyBrowser::CreateBrowserTab(const std::string& URL, const std::string& Caption) {
    // The page is owned by the notebook once it is added; until then by this pointer.
    auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    BrowserPtr browser;
    try {
        auto* caption = Gtk::make_managed<Gtk::Label>(Caption);
        caption->show();
        int index = PageControl->insert_page(*sheet, *caption, PageControl->get_current_page() + 1);
        sheet->show();
        browser = TWebbrowser::create();
        sheet->pack_start(browser->widget(), Gtk::PACK_EXPAND_WIDGET);
        browsers_[sheet] = browser;
        browser->set_Silent(true);
        browser->set_Visible(true);
        activate_page_quietly(index);
        wire_browser_events(browser, false);
        browser->CanGoForward = false;
        browser->CanGoBack = false;
        if (!is_blank(URL)) {
            browser->Navigate(URL);
            wbfuncs::WaitForBrowser(browser);
        }
        // The user may have closed the tab while it loaded.
        if (!browser->alive())
            return nullptr;
        return sheet;
    } catch (...) {
        // A tab that could not be made is taken away again without a word.
        if (browser)
            browser->Close();
        browsers_.erase(sheet);
        if (PageControl->page_num(*sheet) >= 0)
            remove_tab(*sheet);
        return nullptr;
    }
}

void TfrmMyBrowser::NewTabBlankClick() {
    CreateBrowserTab("about:blank", "Blank Page");
}

void TfrmMyBrowser::Open1Click() {
    Gtk::FileChooserDialog dialog(*this, "Open", Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Open", Gtk::RESPONSE_ACCEPT);
    struct Filter {
        const char* name;
        std::vector<const char*> patterns;
    };
    const Filter filters[] = {{"HTML File (*.htm, *.html)", {"*.htm", "*.html"}},
                              {"MS Word Document (*.doc)", {"*.doc"}},
                              {"MS Excel (*.xls)", {"*.xls"}},
                              {"MS Powerpoint (*.ppt)", {"*.ppt"}}};
    for (const Filter& f : filters) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(f.name);
        for (const char* pattern : f.patterns)
            filter->add_pattern(pattern);
        dialog.add_filter(filter);
    }
    if (dialog.run() != Gtk::RESPONSE_ACCEPT)
        return;
    std::string path = dialog.get_filename();
    dialog.hide();
    if (path.empty())
        return;
    CreateBrowserTab(path, Glib::path_get_basename(path));
}

void TfrmMyBrowser::WebBrowser1NewWindow2(platform::WebBrowser& Sender,
                                          std::shared_ptr<platform::WebBrowser>& ppDisp,
                                          bool& Cancel) {
    AddToEventLog("OnNewWindow");
    if (Sender.ReadyState() != platform::READYSTATE_COMPLETE) {
        ppDisp.reset();
        Cancel = true;
        return;
    }
    Gtk::Widget* page = CreateBrowserTab("", "New Browser");
    if (!page)
        return;
    BrowserPtr browser = BrowserOfPage(page);
    wbfuncs::WaitForBrowser(browser);
    ppDisp = browser->Application();
    // The engine hands the page to the new browser only after this handler has returned, and it
    // waits for us meanwhile; so the second wait runs once we are back in the main loop.
    Glib::signal_idle().connect_once([browser] { wbfuncs::WaitForBrowser(browser); });
}

void TfrmMyBrowser::DuplicateTab1Click() {
    BrowserPtr source = GetActiveBrowser();
    if (!source)
        return;
    int active_index = PageControl->get_current_page();
    Gtk::Widget* page = CreateBrowserTab(source->LocationURL(), "New Browser");
    if (!page)
        return;
    BrowserPtr copy = BrowserOfPage(page);
    wbfuncs::WaitForBrowser(copy);
    if (!copy->alive())
        return;
    if (copy->Document() && source->alive()) {
        auto from = source->Document() ? source->Document()->query_html_document() : std::nullopt;
        auto to = copy->Document()->query_html_document();
        if (from && to) {
            auto from_body = from->body();
            auto to_body = to->body();
            if (from_body && to_body)
                to_body->set_innerHTML(from_body->innerHTML());
        }
    }
    if (PageControl->page_num(*page) < 0)
        return;
    PageControl->reorder_child(*page, active_index + 1);
    activate_page_quietly(PageControl->page_num(*page));
}

void TfrmMyBrowser::CloseTab1Click() {
    int index = PageControl->get_current_page();
    Gtk::Widget* page = ActivePage();
    BrowserPtr browser = BrowserOfPage(page);
    if (index <= 0 || !browser)
        return;
    browser->Close();
    browsers_.erase(page);
    FLastBrowser.reset();
    quiet_switch_ = true;
    remove_tab(*page);
    quiet_switch_ = false;
}

void TfrmMyBrowser::remove_tab(Gtk::Widget& page) {
    // GTK's accessibility asks a page that leaves a notebook for its tab label once it has left,
    // whenever an assistive technology listens, and logs a critical error each time; with the
    // tabs hidden it does not ask. Nothing is drawn in between.
    PageControl->set_show_tabs(false);
    PageControl->remove_page(page);
    PageControl->set_show_tabs(true);
}

void TfrmMyBrowser::PageControlChanging() {
    if (BrowserPtr browser = BrowserOfPage(ActivePage()))
        FLastBrowser = browser;
}

void TfrmMyBrowser::PageControlChange() {
    if (GetActiveBrowser() != status_note_browser_.lock())
        ClearStatusNote();
    ToolbtnBack->set_sensitive(false);
    ToolBtnForward->set_sensitive(false);
    Gtk::Widget* page = ActivePage();
    if (BrowserPtr b = BrowserOfPage(page)) {
        wbfuncs::FocusDocument(b);
        ToolbtnBack->set_sensitive(b->CanGoBack);
        ToolBtnForward->set_sensitive(b->CanGoForward);
        url_typed_ = false;
        edURL->set_text(b->LocationURL());
        set_title(b->PageTitle);
    }
    if (PageCaption(page) == "Document Info") {
        BuildDocumentInfo();
        PageControlInfosChange();
    }
}

bool TfrmMyBrowser::PageControlMouseDown(GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS)
        return false;
    // Which tab lies under the point: the tab labels' areas, in root coordinates.
    int hit = -1;
    for (int i = 0; i < PageControl->get_n_pages() && hit < 0; ++i) {
        Gtk::Widget* label = PageControl->get_tab_label(*PageControl->get_nth_page(i));
        if (!label || !label->get_mapped())
            continue;
        Gtk::Widget* tab = label;
        int x = 0, y = 0;
        tab->get_window()->get_origin(x, y);
        Gtk::Allocation a = tab->get_allocation();
        // The tab's padding around its label belongs to the tab too.
        constexpr int kPadding = 6;
        if (event->x_root >= x + a.get_x() - kPadding &&
            event->x_root < x + a.get_x() + a.get_width() + kPadding &&
            event->y_root >= y + a.get_y() - kPadding &&
            event->y_root < y + a.get_y() + a.get_height() + kPadding)
            hit = i;
    }
    if (hit < 0 || event->button != 3)
        return false;
    Gtk::Widget* page = PageControl->get_nth_page(hit);
    // The Document Info page gets its views the first time it shows, which a quiet activation
    // does too: without them the page is empty and holds no browser for the commands.
    if (PageTag(page) == kDocumentInfoTag)
        BuildDocumentInfo();
    activate_page_quietly(hit);
    CloseTab1->set_sensitive(PageTag(page) != kDocumentInfoTag && hit != 0);
    DuplicateTab1->set_sensitive(BrowserOfPage(page) != nullptr);
    if (PageTag(page) == kDocumentInfoTag)
        return true;
    PCPopup->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    return true;
}
