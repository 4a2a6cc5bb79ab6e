/*
 * Answers HTTP requests on a loopback port from callbacks that libsoup makes while the main loop
 * runs. A request is copied into a record and logged, then answered by its route's handler or,
 * failing that, from a fixture file, and the answer is written onto the libsoup message. An answer
 * with a delay leaves its message paused, with a timeout that resumes it. The map of paused
 * messages must stay in step with the live timeouts, because expiry, an aborted request, an early
 * release and destruction each take entries out of it.
 */
#include "support/test_server.h"

#include <libsoup/soup.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// The extension has its leading dot and must be lower case, because the lookup lowers just the
// file's side.
struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array content_types{
    ContentType{".html", "text/html"},
    ContentType{".htm", "text/html"},
    ContentType{".txt", "text/plain; charset=utf-8"},
    ContentType{".css", "text/css; charset=utf-8"},
    ContentType{".js", "text/javascript; charset=utf-8"},
    ContentType{".json", "application/json"},
    ContentType{".xml", "application/xml"},
    ContentType{".png", "image/png"},
    ContentType{".jpg", "image/jpeg"},
    ContentType{".gif", "image/gif"},
    ContentType{".svg", "image/svg+xml"},
    ContentType{".ico", "image/x-icon"},
    ContentType{".pdf", "application/pdf"},
};

std::string_view content_type_for(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    for (const auto& entry : content_types) {
        // Lengths must match too: ".HTML" finds ".html", while ".htm" does not.
        if (std::ranges::equal(extension, entry.extension, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return entry.type;
        }
    }
    return "application/octet-stream";
}

// The fixture a decoded request path names, or an empty path when it would leave the folder.
std::filesystem::path fixture_path(const std::filesystem::path& root, const std::string& path) {
    // Drops the leading slash, since joining an absolute path would replace the root: "/a/b.html"
    // becomes "a/b.html" under the root.
    const std::filesystem::path relative = std::filesystem::path(path).relative_path();
    for (const auto& part : relative) {
        // Refuses ".." anywhere, so "a/../b" is rejected even though it would stay inside; a name
        // such as "a..b" passes.
        if (part == "..") {
            return {};
        }
    }
    return root / relative;
}

// Copies what it needs out of the message, so the record stays valid after libsoup frees the
// message.
Request read_request(SoupServerMessage* msg, const char* path) {
    Request request;
    request.method = soup_server_message_get_method(msg);
    request.path = path;
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(msg))) {
        request.query = query;
    }
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
            auto& into = *static_cast<Headers*>(data);
            // The map ignores case, so "Accept: a" followed by "accept: b" ends as one entry
            // "Accept" with the value "a, b".
            auto [it, inserted] = into.try_emplace(name, value);
            if (!inserted) {
                it->second.append(", ").append(value);
            }
        },
        &request.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body && body->length > 0) {
        g_autoptr(GBytes) bytes = soup_message_body_flatten(body);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Assigning with the size keeps zero bytes in a binary body.
        request.body.assign(data, size);
    }
    return request;
}

} // namespace

// libsoup's and GLib's callbacks into a server.
struct TestServer::Callbacks {
    struct MessageUnref {
        void operator()(SoupServerMessage* msg) const { g_object_unref(msg); }
    };
    using MessageRef = std::unique_ptr<SoupServerMessage, MessageUnref>;

    // Owned by the timeout source. Its reference keeps the paused message alive until the source
    // is destroyed.
    struct DelayedReply {
        TestServer* server;
        MessageRef msg;
    };

    static void request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                        gpointer self) {
        auto* server = static_cast<TestServer*>(self);
        // Logged before it is answered, so a handler that asks for the request count finds its own
        // request included.
        server->requests_.push_back(read_request(msg, path));
        server->send(msg, server->answer(server->requests_.back()));
    }

    static void request_aborted(SoupServer*, SoupServerMessage* msg, gpointer self) {
        static_cast<TestServer*>(self)->cancel_delay(msg);
    }

    static gboolean delay_elapsed(gpointer data) {
        auto* reply = static_cast<DelayedReply*>(data);
        // The entry goes first because this source ends on return, and its id must not be left for
        // a later g_source_remove.
        reply->server->delayed_.erase(reply->msg.get());
        soup_server_message_unpause(reply->msg.get());
        return G_SOURCE_REMOVE;
    }

    // GLib calls this when the source is destroyed, whether it fired or was removed, so the reply
    // is freed in this one place.
    static void free_delayed_reply(gpointer data) { delete static_cast<DelayedReply*>(data); }
};

// "Content-Type" and "content-type" are equivalent here, as neither sorts before the other.
bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Request::header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void TestServer::ServerUnref::operator()(SoupServer* server) const {
    soup_server_disconnect(server);
    g_object_unref(server);
}

TestServer::TestServer(std::filesystem::path fixtures_dir)
    : fixtures_dir_(std::move(fixtures_dir)),
      server_(soup_server_new("server-header", "ZelvaneTest", nullptr)) {
    // A null path makes this the handler for all paths; routes are told apart later, in answer().
    soup_server_add_handler(server_.get(), nullptr, &Callbacks::request, this, nullptr);
    g_signal_connect(server_.get(), "request-aborted", G_CALLBACK(&Callbacks::request_aborted),
                     this);

    // Port 0: the OS picks a free port, so parallel test programs never collide.
    g_autoptr(GError) error = nullptr;
    if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        throw std::runtime_error(std::string("test server cannot listen: ") + error->message);
    }
    // The port the OS picked is known only after listening, so it is read back from the server's
    // own address.
    g_autoslist(GUri) uris = soup_server_get_uris(server_.get());
    if (uris) {
        port_ = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    }
    if (port_ == 0) {
        throw std::runtime_error("test server has no port");
    }
}

// Pending timeouts hold a pointer to this object, so they are removed first; their messages are
// not resumed. The signal is disconnected because server_ is destroyed after delayed_ (members go
// in reverse order), and an abort reported during shutdown would reach a map that no longer
// exists.
TestServer::~TestServer() {
    while (!delayed_.empty()) {
        cancel_delay(delayed_.begin()->first);
    }
    g_signal_handlers_disconnect_by_data(server_.get(), this);
}

std::string TestServer::url(std::string_view path) const {
    std::string result = "http://127.0.0.1:" + std::to_string(port_);
    if (!path.starts_with('/')) {
        result += '/';
    }
    result += path;
    return result;
}

void TestServer::route(std::string path, Handler handler) {
    routes_.insert_or_assign(std::move(path), std::move(handler));
}

// The query does not count: "/leaf.html?a" and "/leaf.html?b" both add to "/leaf.html".
int TestServer::request_count(std::string_view path) const {
    return static_cast<int>(
        std::ranges::count_if(requests_, [&](const Request& r) { return r.path == path; }));
}

Response TestServer::answer(const Request& request) const {
    auto route = routes_.find(request.path);
    if (route == routes_.end()) {
        return serve_file(request);
    }
    // An exception must not cross libsoup's C frames; it fails the test instead.
    try {
        return route->second(request);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "route " << request.path << " threw: " << e.what();
        // The client still gets a reply, so a page waiting on this request does not hang.
        return Response{.status = 500, .content_type = "text/plain", .body = e.what()};
    }
}

Response TestServer::serve_file(const Request& request) const {
    // Decoded before the folder check, so that "%2e%2e" is seen as "..". A malformed escape yields
    // null and ends as 404.
    g_autofree char* decoded = g_uri_unescape_string(request.path.c_str(), nullptr);
    const std::filesystem::path file =
        decoded ? fixture_path(fixtures_dir_, decoded) : std::filesystem::path();
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing. A folder is
    // not a regular file, so "/" gets 404 too.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        return Response{.status = 404, .content_type = "text/plain", .body = "Not Found"};
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    return Response{.content_type = std::string(content_type_for(file)), .body = body.str()};
}

void TestServer::send(SoupServerMessage* msg, const Response& response) {
    soup_server_message_set_status(msg, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : response.headers) {
        // Appends rather than replaces, so a response can carry the same header several times,
        // such as Set-Cookie.
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!response.content_type.empty() || !response.body.empty()) {
        // The body is copied because the response is a temporary that is gone once the request
        // callback returns, possibly before the bytes are sent.
        soup_server_message_set_response(
            msg, response.content_type.empty() ? nullptr : response.content_type.c_str(),
            SOUP_MEMORY_COPY, response.body.data(), response.body.size());
    }
    // Status, headers and body are already set, so unpausing is all that is left to do when the
    // delay ends.
    if (response.delay.count() > 0) {
        soup_server_message_pause(msg);
        auto* reply = new Callbacks::DelayedReply{
            this, Callbacks::MessageRef(SOUP_SERVER_MESSAGE(g_object_ref(msg)))};
        // The timeout cannot fire before the main loop runs again, so the entry is in place by
        // then.
        delayed_[msg] =
            g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(response.delay.count()),
                               &Callbacks::delay_elapsed, reply, &Callbacks::free_delayed_reply);
    }
}

void TestServer::release_delayed() {
    while (!delayed_.empty()) {
        // Copies the pair, since erasing destroys the entry. Messages are taken in pointer order,
        // not in order of arrival.
        const auto [msg, source] = *delayed_.begin();
        delayed_.erase(delayed_.begin());
        // The reply the timeout holds keeps the message until the timeout goes.
        soup_server_message_unpause(msg);
        g_source_remove(source);
    }
}

// Drops the timeout without resuming the message. A message with no pending delay is ignored,
// which is the usual case for an aborted request that was not held back.
void TestServer::cancel_delay(SoupServerMessage* msg) {
    auto it = delayed_.find(msg);
    if (it != delayed_.end()) {
        const unsigned source = it->second;
        delayed_.erase(it);
        g_source_remove(source);
    }
}

} // namespace testing_support
