// The harness itself: the test server, the warning check, WebKit and real input under Xvfb.

#include "support/main_loop.h"
#include "support/test_server.h"
#include "support/xdo.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// What a request has brought so far. A failed or cancelled request also sets done but leaves the
// status at 0 and the strings empty, so done alone does not mean success.
struct Fetched {
    bool done = false;
    unsigned status = 0;
    std::string content_type;
    std::string body;
};

// Starts a GET of the url with libsoup's client; the result fills in while the loop runs.
class Fetch {
public:
    // The request starts here, and the callback gets a raw pointer to this object, which therefore
    // has to stay alive until on_done has run. A null probe_header sends no X-Probe header.
    explicit Fetch(const std::string& url, const char* probe_header = nullptr)
        : session_(soup_session_new()), message_(soup_message_new("GET", url.c_str())),
          cancel_(g_cancellable_new()) {
        if (probe_header) {
            soup_message_headers_append(soup_message_get_request_headers(message_.get()), "X-Probe",
                                        probe_header);
        }
        soup_session_send_and_read_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT,
                                         cancel_.get(), &Fetch::on_done, this);
    }
    // Cancelling does not call back at once, so the loop runs until on_done has reported;
    // otherwise it would write into a destroyed object. After a finished request both steps have
    // nothing left to do.
    ~Fetch() {
        g_cancellable_cancel(cancel_.get());
        run_until([this] { return result_.done; });
    }

    // The reference points into this object, so it may be kept only as long as the Fetch itself.
    // If the wait times out, the test fails and the fields may still have their initial values.
    const Fetched& wait() {
        EXPECT_TRUE(run_until([this] { return result_.done; }));
        return result_;
    }
    bool done() const { return result_.done; }

private:
    static void on_done(GObject* session, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Fetch*>(data);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GBytes) bytes =
            soup_session_send_and_read_finish(SOUP_SESSION(session), result, &error);
        // Null after an error or a cancellation; the response fields then keep their defaults.
        if (bytes) {
            gsize size = 0;
            const auto* body = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            // The explicit size keeps zero bytes in the body, where a plain C string would stop at
            // the first one.
            self->result_.body.assign(body, size);
            self->result_.status = soup_message_get_status(self->message_.get());
            const char* type = soup_message_headers_get_one(
                soup_message_get_response_headers(self->message_.get()), "Content-Type");
            self->result_.content_type = type ? type : "";
        }
        self->result_.done = true;
    }

    GPtr<SoupSession> session_;
    GPtr<SoupMessage> message_;
    GPtr<GCancellable> cancel_;
    Fetched result_;
};

// Checks which source answers a path, and that the log records every request, including those that
// end in 404.
TEST(TestServer, AnswersFromRoutesFixturesOr404) {
    TestServer server{ZELVANE_FIXTURES_DIR};
    server.route("/routed", [](const Request&) {
        return Response{.status = 201,
                        .content_type = "text/plain",
                        .body = "from the route",
                        .headers = {{"X-Reply", "yes"}}};
    });

    struct Case {
        const char* path;
        unsigned status;
        const char* content_type;
        const char* body_part;
    };
    const Case cases[] = {
        {"/hello.html", 200, "text/html", "<title>Hello</title>"},
        {"/routed?a=1&b=2", 201, "text/plain", "from the route"},
        {"/missing.html", 404, "text/plain", ""},
        // An encoded "..": files beside the fixtures folder must stay out of reach.
        {"/%2e%2e/CMakeLists.txt", 404, "text/plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each request is finished before the next one starts, so the server's log has the same
        // order as the cases.
        Fetch fetch(server.url(c.path), "probe");
        const Fetched& got = fetch.wait();
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.content_type, c.content_type);
        EXPECT_NE(got.body.find(c.body_part), std::string::npos) << got.body;
    }

    EXPECT_EQ(server.request_count("/hello.html"), 1);
    EXPECT_EQ(server.request_count("/routed"), 1);
    // Has to stop the test on a mismatch, because the next line indexes the log. Entry 1 is the
    // second case, /routed, whose query was split off the path: a=1&b=2.
    ASSERT_EQ(server.requests().size(), 4u);
    const Request& routed = server.requests()[1];
    EXPECT_EQ(routed.method, "GET");
    EXPECT_EQ(routed.query, "a=1&b=2");
    // Sent as X-Probe and looked up in lower case, which covers the case-insensitive matching of
    // header names.
    EXPECT_EQ(routed.header("x-probe"), "probe");

    // A second server is a second origin with its own port and log.
    TestServer other{ZELVANE_FIXTURES_DIR};
    EXPECT_NE(other.port(), server.port());
    // The path has no leading slash here, yet the next line finds it logged as /hello.html. The
    // temporary Fetch lives until the end of the statement, long enough for reading the status.
    EXPECT_EQ(Fetch(other.url("hello.html")).wait().status, 200u);
    EXPECT_EQ(other.request_count("/hello.html"), 1);
    EXPECT_EQ(server.request_count("/hello.html"), 1);
}

TEST(TestServer, DelayedRouteAnswersLaterWhileTheLoopRuns) {
    TestServer server{ZELVANE_FIXTURES_DIR};
    server.route("/slow", [](const Request&) {
        return Response{.content_type = "text/plain", .body = "late", .delay = 300ms};
    });

    // A 50 ms timer has room for about six ticks in the 300 ms delay. Asking for three below
    // leaves slack for a busy machine.
    int ticks = 0;
    auto tick = Glib::signal_timeout().connect(
        [&ticks] {
            ++ticks;
            return true;
        },
        50);
    // Taken before the Fetch is built, because its constructor already sends the request; a later
    // start could measure less than the delay.
    const auto start = std::chrono::steady_clock::now();
    Fetch fetch(server.url("/slow"));
    const Fetched& got = fetch.wait();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The timer's lambda refers to the local ticks, so it must be gone before the test returns.
    tick.disconnect();

    EXPECT_EQ(got.body, "late");
    EXPECT_GE(elapsed, 300ms);
    // Had the delay blocked the loop, the ticks would have been starved until the answer.
    EXPECT_GE(ticks, 3);
}

// Covers both ways a delayed answer can lose its partner: the client leaves first, then the server
// does. The optional lets the server be destroyed in the middle of the test.
TEST(TestServer, SurvivesClientsAndItsOwnEndDuringADelay) {
    std::optional<TestServer> server{std::in_place, ZELVANE_FIXTURES_DIR};
    server->route("/slow", [](const Request&) { return Response{.body = "late", .delay = 200ms}; });
    {
        // Leaving this block destroys the Fetch and so cancels it while its answer is still being
        // held back for 200 ms.
        Fetch gives_up(server->url("/slow"));
        // Without this wait the cancellation could come before the request reaches the server, and
        // no delayed answer would be tested.
        ASSERT_TRUE(run_until([&] { return server->request_count("/slow") == 1; }));
    }
    // The answer to the client that went away is sent or dropped.
    ASSERT_TRUE(run_until([&] { return server->delayed_answers() == 0; }));

    Fetch pending(server->url("/slow"));
    // The count includes the abandoned request, so 2 means that this one has arrived and its delay
    // is running.
    ASSERT_TRUE(run_until([&] { return server->request_count("/slow") == 2; }));
    server.reset();
    // Any outcome will do, an error included; what matters is that the client is not left waiting
    // for a server that has gone.
    EXPECT_TRUE(run_until([&] { return pending.done(); }));
}

// EXPECT_NONFATAL_FAILURE catches the failure its statement causes and passes if there is exactly
// one whose message contains the given text. The test thus proves that a GLib warning or critical
// message fails a test, without failing itself.
TEST(LogWriter, WarningFailsTheRunningTest) {
    EXPECT_NONFATAL_FAILURE(g_warning("harness check %d", 42), "harness check 42");
    EXPECT_NONFATAL_FAILURE(g_critical("harness check"), "CRITICAL");
}

TEST(WebKit, LoadsAFixtureUnderXvfb) {
    TestServer server{ZELVANE_FIXTURES_DIR};
    Gtk::Window window;
    window.set_default_size(400, 300);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // A new widget has a floating reference, which the container takes over. The window therefore
    // owns the view, and the raw pointer is good for as long as the window keeps it.
    gtk_container_add(GTK_CONTAINER(window.gobj()), GTK_WIDGET(view));
    window.show_all();

    webkit_web_view_load_uri(view, server.url("/hello.html").c_str());
    // Under load the title can arrive after WEBKIT_LOAD_FINISHED, so wait for the title itself.
    EXPECT_TRUE(run_until([view] {
        const char* title = webkit_web_view_get_title(view);
        return title && std::string_view(title) == "Hello";
    }));
    EXPECT_EQ(server.request_count("/hello.html"), 1);
}

// Sends input through the X server rather than calling the widgets, so the events arrive later
// through the main loop and each effect has to be waited for.
TEST(Xdo, TypesKeysAndClicksIntoTheFocusedWindow) {
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Entry entry;
    Gtk::Button button{"Press"};
    box.pack_start(entry);
    box.pack_start(button);
    window.add(box);
    window.show_all();
    // Keys go to whichever window has the focus, so without it the rest of the test would mean
    // nothing and stops here.
    ASSERT_TRUE(xdo::focus(window.gobj()));

    entry.grab_focus();
    xdo::type("abc");
    // Backspace turns abc into ab, and shift+d adds a capital D, giving abD.
    xdo::key("BackSpace shift+d");
    EXPECT_TRUE(run_until([&] { return entry.get_text() == "abD"; })) << entry.get_text();

    int clicks = 0;
    // Connected before the click is sent, so that the click cannot be missed.
    button.signal_clicked().connect([&clicks] { ++clicks; });
    xdo::click(GTK_WIDGET(button.gobj()), 5, 5);
    EXPECT_TRUE(run_until([&] { return clicks == 1; }));
}

} // namespace
} // namespace testing_support
