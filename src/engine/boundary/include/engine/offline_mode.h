#pragma once

#include <sigc++/connection.h>

#include <string>

// Named without WebKit's headers so that the layers above need none.
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace platform {

// Offline mode, the program's connected state. Offline, no request leaves the program for the
// network: every web view blocks http, https, ws, wss and ftp addresses (page and sub-resources
// alike) with a content filter; file addresses and our own scheme still load. Should the filter not
// be made, offline still fails closed: the user is told once, and every request of the engine is
// refused before it leaves the program. The state is kept in the settings, so it outlives the
// program.
bool is_offline();
// Throws platform::Error, changing nothing, when going offline finds no way to block the network.
void set_offline(bool offline);

// Whether loading the address would need the network.
bool needs_network(const std::string& uri);
// Our page for an address that cannot be shown while offline.
std::string offline_page(const std::string& uri);

// Keeps one view's content manager in step with the connected state for as long as it lives.
class OfflineBinding {
public:
    explicit OfflineBinding(WebKitUserContentManager* content);
    ~OfflineBinding();
    OfflineBinding(const OfflineBinding&) = delete;
    OfflineBinding& operator=(const OfflineBinding&) = delete;

private:
    void apply(bool offline);

    WebKitUserContentManager* content_; // the view owns it and outlives this binding
    sigc::connection connection_;
    bool blocking_ = false;
};

} // namespace platform
