#include "app/main_window.h"
#include "app/message_box.h"

#include "base/main_loop.h"
#include "wbfuncs/element_at_point.h"

#include <glib.h>

#include <string>
#include <string_view>

// The element under the mouse: the timer reads it from the active page about once a second
// while the box is ticked.

namespace {

// The value as the one-line fields show it: each line break a space, text that is not UTF-8
// made so.
std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            line += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            line += ' ';
        } else {
            line += text[i];
        }
    }
    if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) {
        g_autofree char* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
        line = valid;
    }
    return line;
}

// Writes the field only when its text changes: a field's layout of a long text is costly.
void show_value(Gtk::Entry* field, std::string_view value) {
    std::string line = one_line(value);
    if (field->get_text().raw() != line)
        field->set_text(line);
}

} // namespace

void TfrmMyBrowser::chkShowElementInfoClick() {
    PnlElementInfo1->set_visible(chkShowElementInfo->get_active());
}

bool TfrmMyBrowser::Timer1Timer() {
    if (!chkShowElementInfo->get_active())
        return true;
    // Inside an engine handler the page cannot answer; the next tick reads it.
    if (!platform::waits_allowed())
        return true;
    try {
        ShowElementUnderMouse();
    } catch (...) {
        // Told here, so that the timer keeps running; a page that keeps failing (a hung one) is
        // told once.
        ReportCurrentException();
    }
    return true;
}

void TfrmMyBrowser::ShowElementUnderMouse() {
    BrowserPtr browser = GetActiveBrowser();
    if (!browser)
        return;
    auto document = browser->Document();
    if (!document)
        return;
    auto html = document->query_html_document();
    if (!html)
        return;
    auto point = browser->PointerPosition();
    if (!point)
        return;
    auto element = wbfuncs::ElementAtPoint(*html, point->first, point->second);
    if (!element)
        return;
    show_value(edElementTag, element->tagName);
    show_value(edElementId, element->id);
    show_value(edElementinnerText, element->innerText);
    show_value(edElementinnerHTML, element->innerHTML);
    show_value(edElementclassName, element->className);
    if (element->href)
        show_value(edElementhref, *element->href);
    show_value(edElementSrc, element->selector);
}
