#pragma once

#include <webkit2/webkit2.h>

namespace platform {

class ScriptChannel;

// Decodes the view's document again from the bytes it came with, using the charset that was
// written into the document (HTMLDocument::set_charset); after "_autodetect_all" it reloads the
// page, which then decodes as it declares itself. The forced charset belongs to that document:
// the next navigation decodes as usual. Returns false, doing nothing, when no charset was
// written.
bool apply_written_charset(WebKitWebView* view, ScriptChannel& channel);

} // namespace platform
