/*
 * Decides what becomes of an input event from the facts in FilterInput alone, touching no widget
 * and keeping no state. DecideFilterAction goes through its tests in order and the first match
 * wins, so moving one changes the result for events that fit several.
 */
#include "app/message_filter_decision.h"

#include <gdk/gdkkeysyms.h>

bool IsExtendedKey(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Home:
    case GDK_KEY_End:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_Insert:
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_KP_Divide:
        return true;
    default:
        return false;
    }
}

namespace {

bool is_tab_or_enter(unsigned keyval) {
    return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab ||
           keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
}

bool is_editing_key(unsigned keyval) {
    return keyval == GDK_KEY_BackSpace || keyval == GDK_KEY_Left || keyval == GDK_KEY_Right ||
           keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Left || keyval == GDK_KEY_KP_Right ||
           keyval == GDK_KEY_KP_Delete;
}

} // namespace

FilterAction DecideFilterAction(const FilterInput& in) {
    if (!in.has_browser || !in.has_document)
        return FilterAction::PassOn;
    if (in.popup_menu_disabled && in.inside_browser &&
        (in.kind == FilterEventKind::RightButtonDown ||
         in.kind == FilterEventKind::RightButtonDoubleClick))
        return FilterAction::Swallow;
    // Tested before inside_browser, so Ctrl+N duplicates the tab wherever the focus is; with Shift
    // or Caps Lock the key arrives as a capital N.
    if (in.control_down && in.kind == FilterEventKind::KeyDown &&
        (in.keyval == GDK_KEY_n || in.keyval == GDK_KEY_N))
        return FilterAction::DuplicateTab;
    if (!in.inside_browser)
        return FilterAction::PassOn;
    if (in.kind == FilterEventKind::Close)
        return FilterAction::Neutralize;
    if (in.kind != FilterEventKind::KeyDown && in.kind != FilterEventKind::KeyUp)
        return FilterAction::PassOn;
    // Left is both an editing and an extended key, so it goes to the page first; Up is extended
    // only and passes on. With Ctrl down both go to the page.
    if (is_tab_or_enter(in.keyval) || in.control_down ||
        (is_editing_key(in.keyval) && in.extended_key))
        return FilterAction::ToBrowserFirst;
    return FilterAction::PassOn;
}
