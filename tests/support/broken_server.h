#pragma once

#include "base/gobject_ptr.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace testing_support {

// Answers every connection with the headers of a large file and its first bytes, then either
// closes the connection (a download that breaks off) or holds it open until the server goes (one
// that never ends). Each connection is served on a thread of its own: the engine may open a
// connection before it sends anything on it.
class BrokenServer {
public:
    explicit BrokenServer(bool hold);
    ~BrokenServer();
    BrokenServer(const BrokenServer&) = delete;
    BrokenServer& operator=(const BrokenServer&) = delete;

    std::string url(const std::string& path) const;

private:
    static gboolean run(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                        gpointer self);
    void serve(GSocketConnection* connection);

    bool hold_;
    platform::GObjectPtr<GSocketService> service_;
    platform::GObjectPtr<GCancellable> cancel_;
    guint16 port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool closing_ = false;
    int serving_ = 0;
};

} // namespace testing_support
