#pragma once

#include <glib.h>

#include <string>

// Named without WebKit's headers so that the layers above need none.
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebResource WebKitWebResource;
typedef struct _WebKitURIRequest WebKitURIRequest;

namespace platform {

// The handler of a web view's "resource-load-started": once the resource has finished loading
// over http or https, a copy of the bytes the view received goes into the URL cache (no second
// request). Kept, while the UrlCacheMB setting is above 0: pictures, style sheets and scripts from
// successful responses that the server lets any cache store (not "Cache-Control: private" or
// "no-store"); never the pages themselves. The bytes are asked for once the view's page has
// loaded (the web process is busy with the page until then), or at most 10 s after, a few at a
// time at low priority; the main thread only asks for them and queues them, the cache's worker
// writes them.
void record_in_url_cache(WebKitWebView* view, WebKitWebResource* resource,
                         WebKitURIRequest* request, gpointer unused);

// True from the start of a load of this address that may go into the URL cache until its bytes
// are handed to the cache or it turns out that there is nothing to keep (or its view is gone).
bool url_fetch_pending(const std::string& url);
// True while a load of this address is under way (a part of url_fetch_pending).
bool url_load_under_way(const std::string& url);
// A lookup waits for this address: its bytes are asked for now if they still wait for the page.
void hurry_url_fetch(const std::string& url);

} // namespace platform
