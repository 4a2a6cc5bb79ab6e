#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace testing_support {

// HTTP header names compare without regard to case.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
using Headers = std::map<std::string, std::string, HeaderNameLess>;

// Every member has an initializer so that designated initializers may leave any out without a
// -Wmissing-field-initializers warning (GCC 12).
struct Request {
    std::string method{};
    std::string path{};  // as sent (percent-encoded), without the query
    std::string query{}; // raw, without the '?'; empty when there is none
    Headers headers{};   // a header sent several times is joined with ", "
    std::string body{};

    // The value of a request header, or "" when it was not sent.
    std::string header(std::string_view name) const;
};

struct Response {
    unsigned status = 200;
    std::string content_type = "text/html";
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    // The response leaves the server this long after the request arrived; the main loop keeps
    // running meanwhile.
    std::chrono::milliseconds delay{0};
};

using Handler = std::function<Response(const Request&)>;

// An HTTP server on 127.0.0.1 with a port of its own, served from the main thread's GLib main
// context: it answers only while the test iterates the loop (run_until, run_for).
//
// Each request goes to the route registered for its exact path, otherwise to the file of that
// path under the fixtures folder, otherwise it gets 404. HTML files are sent as "text/html"
// without a charset, so a fixture's own <meta charset> decides (declare one when the page is
// not ASCII). Two instances are two origins: use a second one for cross-origin pages.
class TestServer {
public:
    explicit TestServer(std::filesystem::path fixtures_dir);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "http://127.0.0.1:PORT/path"; a missing leading '/' is added.
    std::string url(std::string_view path) const;
    uint16_t port() const { return port_; }

    // Answers requests for exactly this path (without query); replaces an earlier route.
    void route(std::string path, Handler handler);

    // Every request received, oldest first, including those answered with 404.
    const std::vector<Request>& requests() const { return requests_; }
    int request_count(std::string_view path) const;
    void clear_requests() { requests_.clear(); }
    // Answers still held back by their delay.
    int delayed_answers() const { return static_cast<int>(delayed_.size()); }
    // Sends every answer held back by its delay now.
    void release_delayed();

private:
    struct ServerUnref {
        void operator()(SoupServer* server) const;
    };

    struct Callbacks;
    friend Callbacks;

    Response answer(const Request& request) const;
    Response serve_file(const Request& request) const;
    void send(SoupServerMessage* msg, const Response& response);
    void cancel_delay(SoupServerMessage* msg);

    std::filesystem::path fixtures_dir_;
    std::unique_ptr<SoupServer, ServerUnref> server_;
    uint16_t port_ = 0;
    std::map<std::string, Handler, std::less<>> routes_;
    std::vector<Request> requests_;
    // Paused messages waiting for their delay, with the id of their timeout source.
    std::map<SoupServerMessage*, unsigned> delayed_;
};

} // namespace testing_support
