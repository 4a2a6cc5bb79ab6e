/*
 * Gives tests loopback addresses where a connection is either refused or counted. closed_port()
 * lets the system choose a port and gives it up again without listening. ConnectionCounter keeps
 * listening, and its handler counts and closes each connection from the main loop, so the count
 * needs no lock but stands still while the loop does not run.
 */
#include "support/connection_counter.h"

#include <gio/gio.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The chain stops at the first failure. Binding to port 0 picks a free port, and getsockname()
    // writes its number over the zero.
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                 getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (fd >= 0)
        close(fd);
    // Port 0 would test nothing: fail loudly instead.
    if (!bound)
        throw std::runtime_error("closed_port: could not bind a loopback port");
    return ntohs(address.sin_port);
}

ConnectionCounter::ConnectionCounter() : service_(g_socket_service_new()) {
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 again; the address actually taken comes back in `bound`.
    g_autoptr(GSocketAddress) any_port = g_inet_socket_address_new(loopback, 0);
    g_autoptr(GSocketAddress) bound = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), any_port,
                                       G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound,
                                       nullptr))
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_signal_connect(service_.get(), "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                                    gpointer self) -> gboolean {
                         ++static_cast<ConnectionCounter*>(self)->connections_;
                         g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                         return TRUE;
                     }),
                     this);
    g_socket_service_start(service_.get());
}

// Accepting ends and the listening socket is closed explicitly, so the port is given up even if
// another reference to the service remains.
void ConnectionCounter::Stop::operator()(GSocketService* service) const {
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    g_object_unref(service);
}

ConnectionCounter::~ConnectionCounter() {
    // Runs before service_ is released, so the handler cannot be called with a pointer to a
    // destroyed counter.
    g_signal_handlers_disconnect_by_data(service_.get(), this);
}

std::string ConnectionCounter::url(std::string_view path) const {
    std::string p(path);
    // "page" and "/page" give the same address, and an empty path gives "/".
    if (p.empty() || p.front() != '/')
        p.insert(p.begin(), '/');
    return "http://127.0.0.1:" + std::to_string(port_) + p;
}

} // namespace testing_support
