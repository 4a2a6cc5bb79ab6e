#include "app/main_window.h"

#include "app/menu_marks.h"

#include "wbfuncs/view_options.h"

#include <array>

std::array<Gtk::CheckMenuItem*, 5> TfrmMyBrowser::text_size_items() const {
    return {Smallest1, Small1, Medium1, Large1, Largest1};
}

namespace {

// The text size level an item of the Text Size menu stands for.
int text_size_of(const std::array<Gtk::CheckMenuItem*, 5>& by_level, const Gtk::MenuItem* item) {
    for (size_t level = 0; level < by_level.size(); ++level)
        if (by_level[level] == item)
            return static_cast<int>(level);
    return 0;
}

} // namespace

void TfrmMyBrowser::Zoom1Click() {
    BrowserPtr browser = GetActiveBrowser();
    if (!wbfuncs::DocumentLoaded(browser))
        return;
    const std::array<Gtk::CheckMenuItem*, 5> by_level = text_size_items();
    int level = wbfuncs::GetTextSize(browser) & 0x7F;
    if (level >= 0 && level < static_cast<int>(by_level.size()))
        SetMarkQuietly(*by_level[static_cast<size_t>(level)], true);
}

void TfrmMyBrowser::Smallest1Click(Gtk::MenuItem* Sender) {
    if (MarkBeingSet())
        return;
    auto* item = static_cast<Gtk::CheckMenuItem*>(Sender);
    // GTK has already flipped the chosen item's mark; the marks change only as set below.
    SetMarkQuietly(*item, !item->get_active());
    BrowserPtr browser = GetActiveBrowser();
    if (!wbfuncs::DocumentLoaded(browser))
        return;
    wbfuncs::SetTextSize(browser,
                         static_cast<std::uint8_t>(text_size_of(text_size_items(), Sender)));
    for (Gtk::Widget* child : Zoom1->get_submenu()->get_children())
        if (auto* entry = dynamic_cast<Gtk::CheckMenuItem*>(child))
            SetMarkQuietly(*entry, false);
    SetMarkQuietly(*item, true);
}

void TfrmMyBrowser::urkishWindows1Click(Gtk::MenuItem* Sender) {
    auto* item = static_cast<Gtk::RadioMenuItem*>(Sender);
    // Choosing an item also reports the one it unmarks; only the chosen one counts.
    if (MarkBeingSet() || !item->get_active())
        return;
    std::string charset = item->get_tooltip_text();
    // The layout gives the Big5 item no charset name.
    if (item == ChineseTraditionalBIG51 && charset.empty())
        charset = "big5";
    if (wbfuncs::SetDocumentCharset(GetActiveBrowser(), charset)) {
        FCharsetMark = item;
        return;
    }
    // Refused: GTK has moved the mark already; it goes back to the last accepted choice.
    if (FCharsetMark)
        SetMarkQuietly(*FCharsetMark, true);
}

void TfrmMyBrowser::chk3DBorderStyleClick() {
    wbfuncs::SetBodyBorder(GetActiveBrowser(), !chk3DBorderStyle->get_active());
}

void TfrmMyBrowser::chkNoScrollBarsClick() {
    wbfuncs::SetBodyScrollBars(GetActiveBrowser(), chkNoScrollBars->get_active());
}

void TfrmMyBrowser::OfflineMode1Click() {
    if (MarkBeingSet())
        return;
    // GTK has inverted the mark already; the state follows it.
    wbfuncs::SetGlobalOffline(OfflineMode1->get_active());
}
