/*
 * Speaks just enough HTTP to leave a download unfinished: the headers promise 10000000 bytes and
 * 65536 follow. GIO calls run() on a worker thread for each connection; it counts itself in
 * serving_ while serve() reads the request and answers. The destructor releases those threads and
 * waits for the count to reach zero, as they use this object's members. The mutex guards closing_
 * and serving_, and one condition variable announces changes to either.
 */
#include "support/broken_server.h"

namespace testing_support {

BrokenServer::BrokenServer(bool hold)
    : hold_(hold), service_(g_threaded_socket_service_new(-1)), cancel_(g_cancellable_new()) {
    port_ =
        g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_.get()), nullptr, nullptr);
    // Connected before the service starts, so that no connection arrives without a handler.
    g_signal_connect(service_.get(), "run", G_CALLBACK(run), this);
    g_socket_service_start(service_.get());
}

BrokenServer::~BrokenServer() {
    {
        // Set under the lock, so that a thread about to wait in serve() cannot check the old value
        // and then miss the wake-up.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    released_.notify_all();
    // A connection the engine opened and never used is waiting in a read.
    g_cancellable_cancel(cancel_.get());
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    // The threads end once their connections are released.
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return serving_ == 0; });
}

std::string BrokenServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

gboolean BrokenServer::run(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                           gpointer self) {
    auto* server = static_cast<BrokenServer*>(self);
    {
        std::lock_guard lock(server->mutex_);
        ++server->serving_;
    }
    server->serve(connection);
    // Held through the notification: the destructor needs this lock to see the zero, so it cannot
    // free the condition variable while it is being notified.
    std::lock_guard lock(server->mutex_);
    --server->serving_;
    server->released_.notify_all();
    return TRUE;
}

void BrokenServer::serve(GSocketConnection* connection) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[4096];
    // The blank line that ends the headers may be split between two reads, so the whole request so
    // far is searched.
    while (request.find("\r\n\r\n") == std::string::npos) {
        gssize n = g_input_stream_read(in, buffer, sizeof buffer, cancel_.get(), nullptr);
        // Zero means the client closed, a negative value an error or the destructor's cancel.
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                           "Content-Length: 10000000\r\n\r\n" +
                           std::string(65536, 'x');
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, response.data(), response.size(), nullptr, cancel_.get(),
                              nullptr);
    if (hold_) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return closing_; });
    }
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
}

} // namespace testing_support
