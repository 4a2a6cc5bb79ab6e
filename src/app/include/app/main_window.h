#pragma once

#include "app/tab_browser.h"

#include "base/resource_icons.h"
#include "engine/downloads.h"
#include "engine/zones.h"

#include "menus/fav_menu.h"
#include "menus/history_menu.h"

#include <gtkmm.h>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The one main window: its layout comes from the resources; its handlers live in files by concern
// (tabs, navigation, browser events, message filter, ...).
class ListFilter;
class ObjectView;
class PicturePreview;
struct PictureLines;

// The event log's line after the last frame load that a page's browser reports.
inline constexpr const char* kFrameLoadsNotLogged =
    "Further frame loads of this page are not logged";

class TfrmMyBrowser : public Gtk::Window {
public:
    using BrowserPtr = std::shared_ptr<TWebbrowser>;

    TfrmMyBrowser(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder,
                  BrowserPtr main_browser);
    ~TfrmMyBrowser() override;

    // Makes the window from its layout (FormCreate runs inside). The main browser is made first
    // and starts loading its first page (first_address, or the home page when empty) at once,
    // so that the engine starts its processes while the window is being built.
    static std::unique_ptr<TfrmMyBrowser> Create(const std::string& first_address = {});

    // Start-up and shut-down.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Exit1Click();
    void N9Click();
    void ToolBtnFavoritesClick();
    // Ctrl+D files the active page as a favorite, as in every browser.
    bool FormKeyDown(GdkEventKey* event);
    void AddActivePageToFavorites();

    // Tabs.
    BrowserPtr GetActiveBrowser();
    Gtk::Widget* CreateBrowserTab(const std::string& URL, const std::string& Caption);
    void NewTabBlankClick();
    void Open1Click();
    void WebBrowser1NewWindow2(platform::WebBrowser& Sender,
                               std::shared_ptr<platform::WebBrowser>& ppDisp, bool& Cancel);
    void DuplicateTab1Click();
    void CloseTab1Click();
    void PageControlChanging();
    void PageControlChange();
    bool PageControlMouseDown(GdkEventButton* event);

    // Navigation.
    void btnGoClick();
    bool edURLKeyPress(GdkEventKey* event);
    bool edURLDblClick(GdkEventButton* event);
    void btnSearchClick();
    bool edSearchKeyPress(GdkEventKey* event);
    void ToolbtnBackClick();
    void ToolBtnForwardClick();
    void ToolBtnStopClick();
    void ToolBtnRefreshClick();
    void ToolBtnHomeClick();
    void HistoryURLSelected(Gtk::Widget* Sender, const std::string& Url);
    void FavoritesURLSelected(Gtk::Widget* Sender, const std::string& Url);

    // Browser events.
    void AddToEventLog(const std::string& Line);
    // The event log's lines, oldest first.
    std::vector<std::string> EventLogLines() const;
    void WebBrowser1StatusTextChange(platform::WebBrowser& Sender, const std::string& Text);
    void WebBrowser1ProgressChange(platform::WebBrowser& Sender, long Progress, long ProgressMax);
    void WebBrowser1CommandStateChange(platform::WebBrowser& Sender, long Command, bool Enable);
    void WebBrowser1DownloadBegin(platform::WebBrowser& Sender);
    void WebBrowser1DownloadComplete(platform::WebBrowser& Sender);
    void WebBrowser1TitleChange(platform::WebBrowser& Sender, const std::string& Text);
    void WebBrowser1BeforeNavigate2(platform::WebBrowser& Sender, const platform::Dispatch& pDisp,
                                    const std::string& URL, long Flags,
                                    const std::string& TargetFrameName,
                                    const platform::RequestExtras& PostDataAndHeaders,
                                    bool& Cancel);
    void WebBrowser1NavigateComplete2(platform::WebBrowser& Sender, const platform::Dispatch& pDisp,
                                      const std::string& URL);
    // A page stopped answering or answers again: Stop is how the user ends it.
    void WebBrowserHungChange(platform::WebBrowser& Sender, bool Hung);
    // A page keeps navigating by itself (a redirect loop), or stopped doing so: Stop stays
    // available between its loads.
    void WebBrowserKeepsNavigatingChange(platform::WebBrowser& Sender, bool Keeps);
    // Stop is available while the active page loads, keeps navigating or does not answer.
    void UpdateStopButton();
    void WebBrowser1DocumentComplete(platform::WebBrowser& Sender, const platform::Dispatch& pDisp,
                                     const std::string& URL);

    // Downloads (downloads.cpp): their progress in the status bar, their start and end in the
    // status text and the event log.
    void DownloadStarted(const platform::Download& download);
    void DownloadProgress(const platform::Download& download);
    void DownloadEnded(const platform::Download& download);
    void CancelDownloads1Click();
    // The message filter in front of GTK's event dispatch; returns true when it took the event.
    bool ApplicationEvents1Message(GdkEvent* event);
    // The user closes the window while one of the program's modal boxes or dialogs is open over
    // it, which GTK would drop: those are answered as closed and the window goes. Returns whether
    // the event was such a close.
    bool CloseOverModalWindows(GdkEvent* event);

    // Browser commands (command_handlers.cpp).
    void SaveAs1Click();
    void Print1Click();
    void PrintPreview1Click();
    void PageSetup1Click();
    void Properties1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void Search1Click();
    void ToolBtnSearchClick();
    void ViewSource1Click();
    void InternetOptions1Click();
    void SpeedButtonScrollTopClick();
    void SpeedButtonScrollBottomClick();

    // Menu state, when a menu opens (menu_state.cpp).
    // Runs a menu's state handler as its menu opens.
    void OpenMenu(Gtk::MenuItem& entry, void (TfrmMyBrowser::*handler)());
    // Tells an error of a menu's state handler once the menu is out of the way.
    void ReportMenuError(Gtk::Menu* menu, const std::exception_ptr& error);
    void File1Click();
    void Edit2Click();
    void View1Click();
    void Extras1Click();
    void EnableIfDocument(const BrowserPtr& browser, Gtk::MenuItem* item);

    // View options (view_options.cpp) and cookies (cookies.cpp).
    void Zoom1Click();
    void Smallest1Click(Gtk::MenuItem* Sender);
    void urkishWindows1Click(Gtk::MenuItem* Sender);
    void chk3DBorderStyleClick();
    void chkNoScrollBarsClick();
    void OfflineMode1Click();
    void Cookie1Click();

    // Editing: design mode (design_mode.cpp) and the Add HTML dialog (add_html_dialog.cpp).
    void DesignMode1Click();
    void AddHTML1Click();

    // The element under the mouse (element_inspector.cpp): the box shows the panel, each tick of
    // Timer1 fills it from the active page.
    void chkShowElementInfoClick();
    bool Timer1Timer();
    void ShowElementUnderMouse();
    // Search and highlight (search_highlight.cpp); Escape in the box removes the marks.
    void btnSearchAndHighlightClick();
    bool edSearchAndHighlightKeyPress(GdkEventKey* event);

    // Document Info (document_info.cpp): refreshes the view on the active page of the panel.
    void PageControlInfosChange();
    void PageControlInfosChange(int page);
    // The views are built the first time the tab is shown.
    void BuildDocumentInfo();
    // Adds to the picture's preview what the page chose among for it.
    void ShowPictureDetails(const PictureLines& picture);
    // The addresses of the documents below the browser's top document, for the Frames view.
    void ListFrames(const BrowserPtr& browser, std::vector<std::string>& lines);
    // The views' menus (document_info_menus.cpp): a line's address opened, copied or saved, a
    // whole view copied or saved as text, in the lines `zelvane --dump` prints for it.
    void WireDocumentInfoMenus();
    std::string DocumentInfoViewText(int page) const;
    void CopyDocumentInfoView(int page);
    void SaveDocumentInfoView(int page);
    // Writes a picture's cached copy where the user chooses (the Images menu and the preview's
    // button).
    void SavePictureAs(const std::string& address, const std::string& local);

    // Status bar and security zone.
    // A note about the active browser's page in the status text (a search's count, a page that
    // does not answer); it goes once that browser starts another navigation or the user switches
    // to another browser, so that it never speaks of a page no longer shown (status_notes.cpp).
    void ShowStatusNote(const std::string& text);
    void ClearStatusNote();
    void FormResize();
    void StatusBar1DrawPanel(int Panel, const Gdk::Rectangle& Rect,
                             const Cairo::RefPtr<Cairo::Context>& Canvas);
    platform::Icon GetZoneIcon(const BrowserPtr& Browser);
    void GetZoneInfo(const std::string& URL, platform::ZONEATTRIBUTES& Attributes);

    // The browser a page holds, or none (the "Document Info" page).
    BrowserPtr BrowserOfPage(Gtk::Widget* page) const;
    Gtk::Widget* ActivePage() const;
    // The caption of a page's tab.
    std::string PageCaption(Gtk::Widget* page) const;
    // Shows a plain message box.
    void ShowMessage(const std::string& text, Gtk::MessageType type = Gtk::MESSAGE_INFO);

    // Calls action each time the main browser's top document completes (the start-up options
    // wait for the first page with it).
    sigc::connection OnMainDocumentComplete(std::function<void()> action);

    // The browser of the first tab, which is never closed.
    BrowserPtr MainBrowser() const { return WebBrowser1; }

    // The tag the "Document Info" page carries.
    static constexpr int kDocumentInfoTag = 2;
    int PageTag(Gtk::Widget* page) const { return page == TabSheet7 ? kDocumentInfoTag : 0; }

private:
    // The tests' one way in (tests/support/window_access.h).
    friend struct MainWindowTestAccess;

    // Components of the layout, by their names.
    BrowserPtr WebBrowser1;
    BrowserPtr FLastBrowser;
    std::unique_ptr<THistoryMenu> FHistoryMenu;
    std::unique_ptr<TFavoritesMenu> FFavoritesMenu;
    Gtk::MenuBar* MainMenu1 = nullptr;
    Gtk::ToolButton* ToolbtnBack = nullptr;
    Gtk::ToolButton* ToolBtnForward = nullptr;
    Gtk::ToolButton* ToolBtnStop = nullptr;
    Gtk::ToolButton* ToolBtnRefresh = nullptr;
    Gtk::ToolButton* ToolBtnHome = nullptr;
    Gtk::ToolButton* ToolBtnSearch = nullptr;
    Gtk::ToolButton* ToolBtnFavorites = nullptr;
    Gtk::Entry* edURL = nullptr;
    Gtk::Button* btnGo = nullptr;
    Gtk::Entry* edSearch = nullptr;
    Gtk::Button* btnSearch = nullptr;
    Gtk::Notebook* PageControl = nullptr;
    Gtk::Box* TabSheet1 = nullptr;
    Gtk::Box* TabSheet7 = nullptr;
    Gtk::Notebook* PageControlInfos = nullptr;
    Gtk::TextView* SourceEdit = nullptr;
    Gtk::TextView* PlainTextEdit = nullptr;
    Gtk::TreeView* LbLinks = nullptr;
    Gtk::TreeView* LbFrames = nullptr;
    Gtk::TreeView* lbImages = nullptr;
    Gtk::TreeView* LbFields = nullptr;
    Gtk::TreeView* TreeView1 = nullptr;
    Glib::RefPtr<Gtk::ListStore> LbLinksStore;
    Glib::RefPtr<Gtk::ListStore> LbFramesStore;
    Glib::RefPtr<Gtk::ListStore> lbImagesStore;
    Glib::RefPtr<Gtk::ListStore> LbFieldsStore;
    std::unique_ptr<ObjectView> object_view_;
    // The picture of the Images line selected. Declared before the lists' filters, so it is
    // still there when their end empties the list and the selection changes.
    std::unique_ptr<PicturePreview> picture_preview_;
    // The filter fields of the Links, Frames, Images and Fields lists.
    std::unique_ptr<ListFilter> links_filter_, frames_filter_, images_filter_, fields_filter_;
    // What the Plain Text view shows; kept when the text cannot be made.
    std::vector<std::string> plain_text_lines_;
    // The source the Source view shows, as the page gave it (the view shows its line breaks).
    std::string shown_source_;
    Glib::RefPtr<Gtk::TreeStore> TreeView1Store;
    // The context menu of a Document Info view, kept while it is shown.
    std::unique_ptr<Gtk::Menu> info_menu_;
    Gtk::TreeView* lvEventLog = nullptr;
    Glib::RefPtr<Gtk::ListStore> lvEventLogStore;
    Gtk::CheckButton* chk3DBorderStyle = nullptr;
    Gtk::CheckButton* chkNoScrollBars = nullptr;
    Gtk::CheckButton* chkDisablePopupMenu = nullptr;
    Gtk::CheckButton* chkShowElementInfo = nullptr;
    Gtk::Box* PnlElementInfo1 = nullptr;
    Gtk::Entry* edElementTag = nullptr;
    Gtk::Entry* edElementId = nullptr;
    Gtk::Entry* edElementinnerHTML = nullptr;
    Gtk::Entry* edElementclassName = nullptr;
    Gtk::Entry* edElementinnerText = nullptr;
    Gtk::Entry* edElementhref = nullptr;
    Gtk::Entry* edElementSrc = nullptr;
    Gtk::Entry* edSearchAndHighlight = nullptr;
    // Runs for the window's life.
    sigc::connection Timer1;
    Gtk::Fixed* StatusBar1 = nullptr;
    Gtk::Label* StatusPanel0 = nullptr;
    Gtk::Label* StatusPanel1 = nullptr;
    Gtk::ProgressBar* ProgressBar1 = nullptr;
    Gtk::DrawingArea* StatusPanel3 = nullptr;
    Gtk::Label* StatusPanel4 = nullptr;
    // The note the status text shows, and the browser whose page it speaks of.
    std::string status_note_;
    std::weak_ptr<platform::WebBrowser> status_note_browser_;
    Gtk::Menu* PCPopup = nullptr;
    Gtk::MenuItem* CloseTab1 = nullptr;
    Gtk::MenuItem* DuplicateTab1 = nullptr;
    Gtk::FileChooserDialog* OpenDialog1 = nullptr;
    // The menu items whose state the menus and the view options set.
    Gtk::MenuItem* SaveAs1 = nullptr;
    Gtk::MenuItem* Print1 = nullptr;
    Gtk::MenuItem* PrintPreview1 = nullptr;
    Gtk::MenuItem* PageSetup1 = nullptr;
    Gtk::MenuItem* Properties1 = nullptr;
    Gtk::CheckMenuItem* OfflineMode1 = nullptr;
    Gtk::MenuItem* CancelDownloads1 = nullptr;
    Gtk::MenuItem* Cut1 = nullptr;
    Gtk::MenuItem* Copy1 = nullptr;
    Gtk::MenuItem* Paste1 = nullptr;
    Gtk::MenuItem* SelectAll1 = nullptr;
    Gtk::MenuItem* Search1 = nullptr;
    Gtk::MenuItem* ViewSource1 = nullptr;
    Gtk::MenuItem* CharacterSet1 = nullptr;
    Gtk::MenuItem* Zoom1 = nullptr;
    Gtk::CheckMenuItem* DesignMode1 = nullptr;
    Gtk::MenuItem* AddHTML1 = nullptr;
    Gtk::MenuItem* Cookie1 = nullptr;
    Gtk::MenuItem* InternetOptions1 = nullptr;
    Gtk::CheckMenuItem* Largest1 = nullptr;
    Gtk::CheckMenuItem* Large1 = nullptr;
    Gtk::CheckMenuItem* Medium1 = nullptr;
    Gtk::CheckMenuItem* Small1 = nullptr;
    Gtk::CheckMenuItem* Smallest1 = nullptr;
    Gtk::RadioMenuItem* CharSetAutomatic = nullptr;
    Gtk::RadioMenuItem* WesternEuropeanISO1 = nullptr;
    Gtk::RadioMenuItem* UnicodeUTF81 = nullptr;
    Gtk::RadioMenuItem* ChineseTraditionalBIG51 = nullptr;
    Gtk::RadioMenuItem* Korean1 = nullptr;
    Gtk::RadioMenuItem* urkishWindows1 = nullptr;

    template <typename T> T* find(const char* name);
    void wire_layout();
    void wire_browser_events(const BrowserPtr& browser, bool main_browser);
    // Activates a page without running the tab-change handlers (a program activation).
    void activate_page_quietly(int index);
    // Takes a page out of the tab set.
    void remove_tab(Gtk::Widget& page);
    void install_message_filter();
    // Wires every menu item to its handler and keeps the items the handlers use, from one table
    // (menu_items.cpp).
    void wire_menu_items();
    // Wires the body check boxes and routes the command layer's messages to the window's message
    // box.
    void wire_command_items();
    // The items of the Text Size menu, smallest first.
    std::array<Gtk::CheckMenuItem*, 5> text_size_items() const;
    // Takes the status note away when it speaks of this browser's page.
    void clear_status_note_of(const platform::WebBrowser* browser);
    // Keeps Tab inside the page once the page has let it go.
    bool on_window_focus_move(Gtk::DirectionType direction);

    Glib::RefPtr<Gtk::Builder> builder_;
    Glib::RefPtr<Gtk::Builder> document_info_builder_;
    std::map<Gtk::Widget*, BrowserPtr> browsers_;
    std::unique_ptr<Gtk::FileChooserDialog> open_dialog_;
    bool quiet_switch_ = false;
    // The user typed into the address bar since it last showed the page's address.
    bool url_typed_ = false;
    // A menu whose state handler failed, waited on to close before the error is told.
    sigc::connection menu_error_waits_;
    static constexpr unsigned kMenuSettleMs = 200;
    int laid_out_width_ = -1;
    // The width and text scale the status bar's panels were last laid out for.
    std::optional<std::pair<int, double>> panels_laid_out_for_;
    bool filter_installed_ = false;
    // The encoding item of the last charset the document accepted.
    Gtk::RadioMenuItem* FCharsetMark = nullptr;
};

// The one window, for the dialogs that reach it.
extern TfrmMyBrowser* frmMyBrowser;
