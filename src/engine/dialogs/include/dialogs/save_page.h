#pragma once

#include "engine/ole_command.h"

namespace platform {

class WebBrowser;

// How a page can be saved.
enum class SaveFormat {
    WebArchive, // the page with its images, styles and frames in one MHTML file
    HtmlOnly,   // the document's own bytes
    Text,       // the text a reader sees
};

// Shows the Save As file chooser for the browser's page and saves it as the user picks. S_OK
// when saved, OLECMDERR_E_CANCELED when the user cancelled, E_FAIL when saving failed (the user
// is told why).
HRESULT save_page_as(const WebBrowser& browser);

// Saves the page into the file without asking. Throws platform::Error.
void save_page(const WebBrowser& browser, const std::string& path, SaveFormat format);

} // namespace platform
