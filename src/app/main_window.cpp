#include "app/main_window.h"

#include "app/list_filter.h"
#include "app/message_box.h"
#include "app/object_view.h"
#include "app/picture_preview.h"
#include "app/status_bar_widget.h"

#include "base/main_loop.h"
#include "base/settings.h"
#include "base/user_message.h"
#include "dialogs/dialog_commands.h"
#include "engine/scratch_document.h"

TfrmMyBrowser* frmMyBrowser = nullptr;

namespace {
// Hides the tabs of every notebook in the widget's tree (see remove_tab).
void hide_notebook_tabs(Gtk::Widget& widget) {
    if (auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget))
        notebook->set_show_tabs(false);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children())
            hide_notebook_tabs(*child);
}
} // namespace

template <typename T> T* TfrmMyBrowser::find(const char* name) {
    // Asked first, so that a missing id is told once, by the error that names it.
    if (!gtk_builder_get_object(builder_->gobj(), name))
        throw std::runtime_error(std::string("The window layout lacks ") + name);
    T* widget = nullptr;
    builder_->get_widget(name, widget);
    if (!widget)
        throw std::runtime_error(std::string("The window layout's ") + name +
                                 " is not the kind of widget the window expects");
    return widget;
}
// The menu items' table (menu_items.cpp) finds its items with it too.
template Gtk::MenuItem* TfrmMyBrowser::find<Gtk::MenuItem>(const char* name);

std::unique_ptr<TfrmMyBrowser> TfrmMyBrowser::Create(const std::string& first_address) {
    // The window's commands that the control's own dialogs carry out.
    platform::register_dialog_commands();
    // No event is handled before the main loop runs again, so the window's handlers, connected
    // below, see every event of this first load.
    BrowserPtr main_browser = TWebbrowser::create();
    if (first_address.empty())
        main_browser->GoHome();
    else
        main_browser->Navigate(first_address);

    // A few sizes the theme would make too large for the status bar and the narrow panels.
    static auto style = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_resource("/org/zelvane/ui/main_window.css");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return provider;
    }();
    RegisterStatusBarWidget();
    auto builder = Gtk::Builder::create_from_resource("/org/zelvane/ui/main_window.ui");
    TfrmMyBrowser* window = nullptr;
    builder->get_widget_derived("frmMyBrowser", window, main_browser);
    return std::unique_ptr<TfrmMyBrowser>(window);
}

TfrmMyBrowser::TfrmMyBrowser(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder,
                             BrowserPtr main_browser)
    : Gtk::Window(object), WebBrowser1(std::move(main_browser)), builder_(builder) {
    wire_layout();
    FormCreate();
    // Only a window that was made is the one the dialogs reach.
    frmMyBrowser = this;
    SetPageErrorLine([this](const std::string& text) { ShowStatusNote(text); });
}

TfrmMyBrowser::~TfrmMyBrowser() {
    SetPageErrorLine(nullptr);
    FormDestroy();
    if (frmMyBrowser == this)
        frmMyBrowser = nullptr;
}

void TfrmMyBrowser::wire_layout() {
    MainMenu1 = find<Gtk::MenuBar>("MainMenu1");
    ToolbtnBack = find<Gtk::ToolButton>("ToolbtnBack");
    ToolBtnForward = find<Gtk::ToolButton>("ToolBtnForward");
    ToolBtnStop = find<Gtk::ToolButton>("ToolBtnStop");
    ToolBtnRefresh = find<Gtk::ToolButton>("ToolBtnRefresh");
    ToolBtnHome = find<Gtk::ToolButton>("ToolBtnHome");
    ToolBtnSearch = find<Gtk::ToolButton>("ToolBtnSearch");
    ToolBtnFavorites = find<Gtk::ToolButton>("ToolBtnFavorites");
    edURL = find<Gtk::Entry>("edURL");
    btnGo = find<Gtk::Button>("btnGo");
    edSearch = find<Gtk::Entry>("edSearch");
    btnSearch = find<Gtk::Button>("btnSearch");
    PageControl = find<Gtk::Notebook>("PageControl");
    TabSheet1 = find<Gtk::Box>("TabSheet1");
    TabSheet7 = find<Gtk::Box>("TabSheet7");
    lvEventLog = find<Gtk::TreeView>("lvEventLog");
    lvEventLogStore =
        Glib::RefPtr<Gtk::ListStore>::cast_dynamic(builder_->get_object("lvEventLogStore"));
    // A line cut at the list's edge shows whole in its tooltip (as plain text: URLs hold "&").
    lvEventLog->set_has_tooltip(true);
    lvEventLog->signal_query_tooltip().connect(
        [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            Gtk::TreeModel::iterator row;
            if (!lvEventLog->get_tooltip_context_iter(x, y, keyboard, row))
                return false;
            Glib::ustring line;
            row->get_value(0, line);
            Gtk::TreeModel::Path path = lvEventLogStore->get_path(row);
            Gtk::TreeViewColumn* column = lvEventLog->get_column(0);
            Gdk::Rectangle cell;
            lvEventLog->get_cell_area(path, *column, cell);
            int width = 0;
            int height = 0;
            lvEventLog->create_pango_layout(line)->get_pixel_size(width, height);
            int xpad = 0;
            int ypad = 0;
            column->get_first_cell()->get_padding(xpad, ypad);
            if (width + 2 * xpad <= cell.get_width())
                return false;
            tooltip->set_text(line);
            lvEventLog->set_tooltip_row(tooltip, path);
            return true;
        });
    chk3DBorderStyle = find<Gtk::CheckButton>("chk3DBorderStyle");
    chkNoScrollBars = find<Gtk::CheckButton>("chkNoScrollBars");
    chkDisablePopupMenu = find<Gtk::CheckButton>("chkDisablePopupMenu");
    chkShowElementInfo = find<Gtk::CheckButton>("chkShowElementInfo");
    PnlElementInfo1 = find<Gtk::Box>("PnlElementInfo1");
    edElementTag = find<Gtk::Entry>("edElementTag");
    edElementId = find<Gtk::Entry>("edElementId");
    edElementinnerHTML = find<Gtk::Entry>("edElementinnerHTML");
    edElementclassName = find<Gtk::Entry>("edElementclassName");
    edElementinnerText = find<Gtk::Entry>("edElementinnerText");
    edElementhref = find<Gtk::Entry>("edElementhref");
    edElementSrc = find<Gtk::Entry>("edElementSrc");
    edSearchAndHighlight = find<Gtk::Entry>("edSearchAndHighlight");
    StatusBar1 = find<Gtk::Fixed>("StatusBar1");
    StatusPanel0 = find<Gtk::Label>("StatusPanel0");
    StatusPanel1 = find<Gtk::Label>("StatusPanel1");
    ProgressBar1 = find<Gtk::ProgressBar>("ProgressBar1");
    StatusPanel3 = find<Gtk::DrawingArea>("StatusPanel3");
    StatusPanel4 = find<Gtk::Label>("StatusPanel4");
    PCPopup = find<Gtk::Menu>("PCPopup");

    wire_menu_items();
    wire_command_items();

    auto tool = [](Gtk::ToolButton* button, void (TfrmMyBrowser::*handler)(), TfrmMyBrowser* w) {
        button->signal_clicked().connect(sigc::mem_fun(*w, handler));
    };
    tool(ToolbtnBack, &TfrmMyBrowser::ToolbtnBackClick, this);
    tool(ToolBtnForward, &TfrmMyBrowser::ToolBtnForwardClick, this);
    tool(ToolBtnStop, &TfrmMyBrowser::ToolBtnStopClick, this);
    tool(ToolBtnRefresh, &TfrmMyBrowser::ToolBtnRefreshClick, this);
    tool(ToolBtnHome, &TfrmMyBrowser::ToolBtnHomeClick, this);
    tool(ToolBtnSearch, &TfrmMyBrowser::ToolBtnSearchClick, this);
    tool(ToolBtnFavorites, &TfrmMyBrowser::ToolBtnFavoritesClick, this);

    btnGo->signal_clicked().connect(sigc::mem_fun(*this, &TfrmMyBrowser::btnGoClick));
    btnSearch->signal_clicked().connect(sigc::mem_fun(*this, &TfrmMyBrowser::btnSearchClick));
    edURL->signal_key_press_event().connect(sigc::mem_fun(*this, &TfrmMyBrowser::edURLKeyPress),
                                            false);
    edURL->signal_button_press_event().connect(sigc::mem_fun(*this, &TfrmMyBrowser::edURLDblClick),
                                               false);
    edSearch->signal_key_press_event().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::edSearchKeyPress), false);
    find<Gtk::Button>("SpeedButtonScrollTop")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &TfrmMyBrowser::SpeedButtonScrollTopClick));
    find<Gtk::Button>("SpeedButtonScrollBottom")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &TfrmMyBrowser::SpeedButtonScrollBottomClick));
    find<Gtk::Button>("btnSearchAndHighlight")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &TfrmMyBrowser::btnSearchAndHighlightClick));
    chkShowElementInfo->signal_toggled().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::chkShowElementInfoClick));
    edSearchAndHighlight->signal_key_press_event().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::edSearchAndHighlightKeyPress), false);
    Timer1 =
        Glib::signal_timeout().connect(sigc::mem_fun(*this, &TfrmMyBrowser::Timer1Timer), 1000);

    // GTK's accessibility makes the notebook's accessible object on first need (its focus tracker
    // does, at idle) and it then lists the pages there are. Made by a wait of ours while a tab is
    // being removed (the page switched to, Document Info, reads the page), it would miss the page
    // whose removal GTK then announces, with a critical error: made now, it sees every change.
    PageControl->get_accessible();
    // Before the switch the active page is still the one being left; afterwards the new one.
    PageControl->signal_switch_page().connect(
        [this](Gtk::Widget*, guint) {
            if (!quiet_switch_)
                PageControlChanging();
        },
        false);
    PageControl->signal_switch_page().connect([this](Gtk::Widget*, guint) {
        if (!quiet_switch_)
            PageControlChange();
    });
    PageControl->signal_button_press_event().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::PageControlMouseDown), false);
    // The window's resize, seen where it matters: the status bar's width. Laid out once the
    // allocation is over, since moving children during it would start another.
    StatusBar1->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == laid_out_width_)
            return;
        laid_out_width_ = allocation.get_width();
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TfrmMyBrowser::FormResize));
    });
    StatusPanel3->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        Gdk::Rectangle rect(0, 0, StatusPanel3->get_allocated_width(),
                            StatusPanel3->get_allocated_height());
        StatusBar1DrawPanel(3, rect, canvas);
        return true;
    });
    signal_focus().connect(sigc::mem_fun(*this, &TfrmMyBrowser::on_window_focus_move), false);
    signal_hide().connect([] { platform::request_quit(); });

    TabSheet1->pack_start(WebBrowser1->widget(), Gtk::PACK_EXPAND_WIDGET);
    browsers_[TabSheet1] = WebBrowser1;
    wire_browser_events(WebBrowser1, true);
    auto& downloads = platform::Downloads::instance();
    downloads.Started.connect(sigc::mem_fun(*this, &TfrmMyBrowser::DownloadStarted));
    downloads.Progress.connect(sigc::mem_fun(*this, &TfrmMyBrowser::DownloadProgress));
    downloads.Ended.connect(sigc::mem_fun(*this, &TfrmMyBrowser::DownloadEnded));
    edURL->set_text(platform::settings().home_page);
    install_message_filter();
}

void TfrmMyBrowser::FormCreate() {
    auto caption_menu_bar_item = [this](std::size_t index, const char* caption) {
        std::vector<Gtk::Widget*> items = MainMenu1->get_children();
        if (index < items.size())
            static_cast<Gtk::MenuItem*>(items[index])->set_label(caption);
    };
    FHistoryMenu = std::make_unique<THistoryMenu>(this);
    FHistoryMenu->MainMenu = MainMenu1;
    FHistoryMenu->Menupos = 4;
    FHistoryMenu->BuildMenu();
    FHistoryMenu->OnURLSelected = sigc::mem_fun(*this, &TfrmMyBrowser::HistoryURLSelected);
    caption_menu_bar_item(3, "History");
    FFavoritesMenu = std::make_unique<TFavoritesMenu>(this);
    FFavoritesMenu->OnURLSelected = sigc::mem_fun(*this, &TfrmMyBrowser::FavoritesURLSelected);
    FFavoritesMenu->MainMenu = MainMenu1;
    FFavoritesMenu->Menupos = 5;
    FFavoritesMenu->BuildMenu();
    caption_menu_bar_item(4, "Favorites");
    signal_key_press_event().connect(sigc::mem_fun(*this, &TfrmMyBrowser::FormKeyDown), false);
    FLastBrowser = WebBrowser1;
    WebBrowser1->CanGoForward = false;
    WebBrowser1->CanGoBack = false;
    WebBrowser1->PageTitle.clear();
}

void TfrmMyBrowser::FormShow() {
    // The home page was asked for when the main browser was made (Create).
    FormResize();
}

void TfrmMyBrowser::FormDestroy() {
    Timer1.disconnect();
    FHistoryMenu.reset();
    // Taking the window apart switches pages; that is no user's tab switch.
    quiet_switch_ = true;
    if (filter_installed_) {
        gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                              nullptr);
        filter_installed_ = false;
    }
    // The notebooks lose their pages as the window goes: as when a tab closes, GTK's
    // accessibility then asks nothing of the leaving pages.
    hide_notebook_tabs(*this);
    // A download the program does not finish leaves no partial file behind.
    platform::Downloads::instance().CancelAll();
    // Every view goes before the window, with its web process, so that none outlives it.
    for (auto& [page, browser] : browsers_)
        browser->CloseEndingProcess();
    browsers_.clear();
    platform::ScratchDocument::close_kept();
    FLastBrowser.reset();
}

void TfrmMyBrowser::OpenMenu(Gtk::MenuItem& entry, void (TfrmMyBrowser::*handler)()) {
    try {
        (this->*handler)();
    } catch (...) {
        // A message box while the menu opens would fight the menu for the pointer and leave one
        // of them behind: the error is told once the menu has popped up and closed again, or
        // when it did not pop up at all. The slots go with the window.
        g_signal_stop_emission_by_name(entry.gobj(), "activate");
        Glib::signal_timeout().connect_once(
            sigc::bind(sigc::mem_fun(*this, &TfrmMyBrowser::ReportMenuError), entry.get_submenu(),
                       std::current_exception()),
            kMenuSettleMs);
    }
}

void TfrmMyBrowser::ReportMenuError(Gtk::Menu* menu, const std::exception_ptr& error) {
    if (menu && menu->get_visible()) {
        auto once = std::make_shared<sigc::connection>();
        *once = menu->signal_hide().connect(
            sigc::bind(sigc::mem_fun(*this, &TfrmMyBrowser::ReportMenuError), nullptr, error));
        menu_error_waits_ = *once;
        return;
    }
    menu_error_waits_.disconnect();
    Glib::signal_idle().connect_once([error] {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ReportCurrentException();
        }
    });
}

void TfrmMyBrowser::Exit1Click() {
    hide();
}

void TfrmMyBrowser::N9Click() {
    ShowMessage("Узнай как я зарабатываю более 1000$ в месяц\r>> " +
                platform::settings().info_address + " <<");
}

void TfrmMyBrowser::ToolBtnFavoritesClick() {
    ShowMessage("not yet implemented");
}

void TfrmMyBrowser::ShowMessage(const std::string& text, Gtk::MessageType type) {
    platform::ShowMessage(text, type == Gtk::MESSAGE_ERROR ? platform::MessageKind::Error
                                : type == Gtk::MESSAGE_WARNING
                                    ? platform::MessageKind::Warning
                                    : platform::MessageKind::Information);
}

TfrmMyBrowser::BrowserPtr TfrmMyBrowser::BrowserOfPage(Gtk::Widget* page) const {
    auto it = browsers_.find(page);
    return it == browsers_.end() ? nullptr : it->second;
}

Gtk::Widget* TfrmMyBrowser::ActivePage() const {
    int index = PageControl->get_current_page();
    return index < 0 ? nullptr : PageControl->get_nth_page(index);
}

std::string TfrmMyBrowser::PageCaption(Gtk::Widget* page) const {
    if (!page)
        return {};
    Gtk::Widget* label = PageControl->get_tab_label(*page);
    if (auto* text = dynamic_cast<Gtk::Label*>(label))
        return text->get_text();
    return PageControl->get_tab_label_text(*page);
}

sigc::connection TfrmMyBrowser::OnMainDocumentComplete(std::function<void()> action) {
    return WebBrowser1->DocumentComplete.connect(
        [action = std::move(action)](platform::WebBrowser& sender, const platform::Dispatch& from,
                                     const std::string&) {
            if (&from == &sender.ControlInterface())
                action();
        });
}

void TfrmMyBrowser::activate_page_quietly(int index) {
    quiet_switch_ = true;
    PageControl->set_current_page(index);
    quiet_switch_ = false;
}
