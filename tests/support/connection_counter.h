#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct _GSocketService GSocketService;

namespace testing_support {

// A loopback port on which nothing listens: connections to it are refused. Throws when no port
// can be had.
int closed_port();

// A plain listening socket on 127.0.0.1 that counts the connections made to it and closes each
// at once. It tells whether anything reached for the address at all: a connection opened ahead
// of a request counts as much as a request.
class ConnectionCounter {
public:
    ConnectionCounter();
    ~ConnectionCounter();
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;

    // "http://127.0.0.1:PORT/path".
    std::string url(std::string_view path) const;
    uint16_t port() const { return port_; }
    // Connections accepted so far; they are accepted while the main loop runs.
    int connections() const { return connections_; }

private:
    struct Stop {
        void operator()(GSocketService* service) const;
    };
    std::unique_ptr<GSocketService, Stop> service_;
    uint16_t port_ = 0;
    int connections_ = 0;
};

} // namespace testing_support
