#pragma once

#include "engine/html_document.h"
#include "engine/ole_command.h"
#include "places/visit_recorder.h"

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

enum ReadyState : int {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};

// Flags of Navigate.
inline constexpr long navNoHistory = 2;

// Levels of Refresh2.
inline constexpr int REFRESH_NORMAL = 0;
inline constexpr int REFRESH_COMPLETELY = 3;
inline constexpr int REFRESH_CHARSET = 7;

// Command numbers of the command-state event.
inline constexpr long CSC_NAVIGATEFORWARD = 1;
inline constexpr long CSC_NAVIGATEBACK = 2;

class WebBrowser;

// The request's body and extra headers, as a before-navigate handler sees them.
struct RequestExtras {
    std::string PostData;
    std::string Headers;
};

// The object an event names as the source of a document: the browser itself for its top document
// (ControlInterface), a frame object for a frame.
class Dispatch {
public:
    virtual ~Dispatch() = default;
};

class FrameDispatch : public Dispatch {
public:
    FrameDispatch(std::string name, std::string url, bool last_reported = false)
        : name_(std::move(name)), url_(std::move(url)), last_reported_(last_reported) {}
    // The frame window's name and the frame document's address, as the frame reported them.
    const std::string& name() const { return name_; }
    const std::string& url() const { return url_; }
    // The last frame load of the top document that is reported (see
    // WebBrowser::frame_loads_reported): the frames' further loads raise no event.
    bool last_reported() const { return last_reported_; }

private:
    std::string name_;
    std::string url_;
    bool last_reported_;
};

// The browser control: one WebKit web view with the properties, methods and events that the
// program drives. Always owned by std::shared_ptr (make it with create()), so that an event
// handler that runs a nested wait can keep it alive.
class WebBrowser : public std::enable_shared_from_this<WebBrowser> {
public:
    static std::shared_ptr<WebBrowser> create();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;
    virtual ~WebBrowser();

    // The widget to place in a window; the view sits inside it.
    Gtk::Widget& widget() { return frame_; }
    // False once the browser was closed.
    bool alive() const;
    // Frees the control: the view goes away, every wait on it ends, events stop.
    void Close();
    // The same, and the view's web process ends at once, whatever its page does meanwhile: for
    // the program's end, when every view goes (a page that spins would take no request to end,
    // and its process would outlive the program). The views that share the process lose it too.
    void CloseEndingProcess();

    // Properties.
    std::optional<platform::Document> Document() const;
    std::string LocationName() const;
    std::string LocationURL() const;
    bool Busy() const;
    // The mouse pointer's position in the view's client coordinates; none when the pointer is
    // outside the view or the view is not on screen.
    std::optional<std::pair<int, int>> PointerPosition() const;
    int ReadyState() const;
    // The document shown is a page of ours in the address's place, or one is on its way (the
    // failed load completes before ours replaces it): the load failed, was stopped, or needed the
    // network while offline.
    bool ShowsPageOfOurs() const { return shows_page_of_ours_ || page_of_ours_pending_; }
    bool Visible() const;
    void set_Visible(bool visible);
    // The page's web process stopped answering (a script that spins): Stop, a navigation or
    // closing the browser end that process.
    bool Hung() const;
    // The page shows one of its dialogs (alert, confirm, prompt, leaving the page) and waits for
    // the user's answer: no call reaches it until then.
    bool AwaitsDialogAnswer() const;
    // The page keeps navigating by itself: each of its last loads was started by the page, not by
    // the program or the user, right after the one before ended (a redirect loop, for one).
    bool KeepsNavigating() const { return keeps_navigating_; }
    bool Silent() const { return silent_; }
    void set_Silent(bool silent) { silent_ = silent; }
    // What a new-window request may be given: the browser that receives the new window.
    std::shared_ptr<WebBrowser> Application() { return shared_from_this(); }
    // This browser as the source of its top document in DocumentComplete and NavigateComplete2.
    const Dispatch& ControlInterface() const { return self_; }

    // Methods. Navigate takes typed text as well as addresses (see fix_up_address).
    void Navigate(const std::string& url, long flags = 0);
    void GoBack();
    void GoForward();
    void GoHome();
    void Stop();
    void Refresh();
    // Level: REFRESH_COMPLETELY reloads without the cache; REFRESH_CHARSET decodes the document
    // again with the charset written into it; none or any other level reloads.
    void Refresh2(std::optional<int> level);
    // The standard commands of the control, as the command table holds them (see
    // engine/command_table.h).
    int QueryStatusWB(int command) const;
    // Returns the command's output (text size level for OLECMDID_ZOOM), null otherwise. Throws
    // platform::Error when the command fails (also when the user cancelled it).
    Json ExecWB(int command, int option, const Json& input = Json());

    // How many frame loads a top document reports (DocumentComplete from a FrameDispatch), so
    // that a page whose frames load without end cannot flood its listeners; the count starts
    // again with each top document.
    int frame_loads_reported = 1000;

    // The channel that document calls go through; tests and later layers use it directly.
    const std::shared_ptr<ScriptChannel>& channel() const { return channel_; }

    // Hands a key event to the page first, as if it had been typed there; what the page leaves
    // comes back to the window through the usual handlers. Nothing once closed.
    void SendKeyToPage(GdkEvent* event);
    // Moves the keyboard focus to the page's first focusable element (its last with `last`), in
    // the document of the page's focused frame. Throws platform::Error when the page cannot
    // take it.
    void FocusPageEdge(bool last);

    // Events. Sender is the browser that raised them.
    sigc::signal<void, WebBrowser&, const std::string&> StatusTextChange;
    sigc::signal<void, WebBrowser&, long, long> ProgressChange;
    sigc::signal<void, WebBrowser&, long, bool> CommandStateChange;
    sigc::signal<void, WebBrowser&> DownloadBegin;
    sigc::signal<void, WebBrowser&> DownloadComplete;
    sigc::signal<void, WebBrowser&, const std::string&> TitleChange;
    // pDisp, URL, Flags, TargetFrameName, PostData with Headers, Cancel.
    sigc::signal<void, WebBrowser&, const Dispatch&, const std::string&, long, const std::string&,
                 const RequestExtras&, bool&>
        BeforeNavigate2;
    sigc::signal<void, WebBrowser&, const Dispatch&, const std::string&> NavigateComplete2;
    sigc::signal<void, WebBrowser&, const Dispatch&, const std::string&> DocumentComplete;
    // ppDisp, Cancel: a browser placed in ppDisp receives the new window; Cancel refuses it.
    sigc::signal<void, WebBrowser&, std::shared_ptr<WebBrowser>&, bool&> NewWindow2;
    // The page asked to close its own window (a close request to the control's window).
    sigc::signal<void, WebBrowser&> WindowClosing;
    // The page stopped answering (true) or answers again (false).
    sigc::signal<void, WebBrowser&, bool> HungChange;
    // KeepsNavigating: true each time a load of the page's own chain of navigations ends (before
    // DocumentComplete and DownloadComplete), false once the chain ended.
    sigc::signal<void, WebBrowser&, bool> KeepsNavigatingChange;

protected:
    WebBrowser();
    // Makes the view; a derived class's create() calls it once it is owned by a shared_ptr.
    void initialize() { attach_view(nullptr); }

private:
    friend struct ViewEvents;
    // What the browser holds of the engine: its view, the view's content manager and handlers.
    struct Engine;

    // A view related to the opener's when there is one.
    void attach_view(const WebBrowser* opener);
    // The view goes; its web process with it when asked, or when its page does not answer.
    void detach_view(bool end_process = false);
    // Gives the browser a fresh view related to the opener's, so that it can receive a window
    // that the opener's page asked for. Only a browser that never navigated can take one.
    bool adopt_related_view(const WebBrowser& opener);
    void set_ready_state(int state);
    // Ends the page's web process when the page cannot take a new request: it spins, or holds
    // a dialog open. Returns whether it did.
    bool end_stuck_page();
    // The page stopped answering, or answers again.
    void answering_changed();
    void load(const std::string& address);
    // A navigation the program asks for: the page's own navigations may no longer overtake it,
    // and a Stop before is over. `uri` is the address as the engine will decide on it.
    void asked_for(const std::string& uri, bool back_forward = false);
    // Whether the navigation the engine asks about is one the page started by itself that must
    // not go: after Stop, or while one the program asked for is on its way. `by_user`: a user's
    // click or key, or a script of ours, started it.
    struct NavigationAsked {
        std::string uri;
        bool by_user = false;
        bool redirect = false;
        bool back_forward = false;
    };
    bool refuses_navigation(const NavigationAsked& navigation);
    // A page that takes neither the navigation asked for nor a script meant to show that it
    // answers is stuck: after a moment its process is ended and the address loaded plainly.
    void give_way_unless_answered(const std::string& address,
                                  const std::shared_ptr<bool>& answered);
    // A navigation of the page's own (one refused, or one decided on before the program asked)
    // may have taken the place of the one asked for inside the page's process, which then tells
    // of neither: the load is asked again unless it turns out to be still on its way.
    void recover_asked_load();
    // Asks again for a load the page cut off.
    void ask_again(const std::string& address);
    // Ends the page's web process, dismissing a dialog it shows.
    void end_page_process();
    void set_keeps_navigating(bool keeps);
    void watch_load();
    void run_script_address(const std::string& address);
    void show_page_of_ours(const std::string& title, const std::string& address,
                           const std::string& detail);
    // The address the view is loading, else the one it shows.
    std::string current_address() const;
    // Reports the back and forward states that changed, or both.
    void report_command_state(bool always);
    // Reports the address as the title of a page that turns out to have none.
    void name_untitled_page(const std::string& address);
    // Whether a new window may open now: once per click or activation key in the page.
    bool take_window_permit();
    void request_window_for(const std::string& uri);

    Gtk::Box frame_;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<ScriptChannel> channel_;
    Dispatch self_;
    std::string secret_;
    int ready_state_ = READYSTATE_COMPLETE;
    bool has_document_ = false;
    bool page_of_ours_pending_ = false;
    bool shows_page_of_ours_ = false;
    bool navigated_ = false;
    bool silent_ = false;
    bool last_can_go_back_ = false;
    bool last_can_go_forward_ = false;
    bool window_permit_ = false;
    std::string last_decided_uri_;
    // What the main resource of the shown document is: decides which interfaces it offers.
    std::string document_type_;
    // The size of the document being loaded, as its response announced it (0: not announced).
    gint64 loading_bytes_ = 0;
    // An address asked for that has not started loading yet, and the one being loaded.
    std::string requested_uri_;
    std::string loading_uri_;
    bool reported_hung_ = false;
    sigc::connection load_watch_;
    // After Stop, the page's own navigations are refused until the program navigates or the user
    // follows a link; a load already decided before Stop is stopped as it starts, unreported.
    bool stopped_ = false;
    bool load_refused_ = false;
    // The navigation the program asked for, by the address the engine decides on, until a
    // document commits: the page's own navigations meanwhile would overtake it.
    std::string asked_uri_;
    bool asked_back_forward_ = false;
    // Whether the load asked for has started: a document committed before it is an older load's.
    bool asked_started_ = false;
    // Whether a navigation the engine let go has not started yet; and whether one was, when the
    // program asked for its own, with none let go since: its start is not the asked one's.
    bool decided_unstarted_ = false;
    bool older_decided_ = false;
    // The load under way is such an older one.
    bool older_load_ = false;
    // How often the engine decided on the navigation asked for: tells whether it is still alive.
    unsigned asked_decisions_ = 0;
    // Whether the response of the load under way was decided on (taken or handed to a download).
    bool response_decided_ = false;
    // The address asked for whose load the page cut off once already.
    std::string cut_off_uri_;
    // The address of the document committed last: decides which navigations stay within it.
    std::string document_uri_;
    sigc::connection give_way_;
    // The page's own chain of navigations: whether the load under way belongs to it, when the
    // last load ended, and the end of the chain once the page stays put.
    bool last_decision_by_user_ = false;
    bool chained_load_ = false;
    bool keeps_navigating_ = false;
    gint64 last_finished_ = 0;
    sigc::connection chain_end_;
    std::string last_title_;
    // Counts the documents shown, so that late work knows whether its document is still there.
    unsigned documents_ = 0;
    // Frame loads reported for the top document shown.
    int frame_loads_ = 0;
    VisitRecorder visits_;
};

} // namespace platform
