#pragma once

// The message filter's decision for one event, apart from GTK so that it can be tested with
// described events.

enum class FilterEventKind {
    RightButtonDown,        // a press of the right button
    RightButtonDoubleClick, // a double click of the right button
    KeyDown,
    KeyUp,
    Close, // a request to close the window the event is for
    Other,
};

struct FilterInput {
    bool has_browser = false;  // GetActiveBrowser gave a browser
    bool has_document = false; // its Document is present (a fault reading it counts as present)
    bool popup_menu_disabled = false; // "no popup menu" is ticked
    FilterEventKind kind = FilterEventKind::Other;
    unsigned keyval = 0;       // GDK key value of a key event
    bool extended_key = false; // a key of the separate arrow and editing block, not the keypad
    bool control_down = false;
    bool inside_browser = false; // the event's widget (the focus for keys) lies inside the browser
};

enum class FilterAction {
    PassOn,         // dispatch as usual
    Swallow,        // neither the page nor any other widget sees it
    DuplicateTab,   // swallow and run DuplicateTab1Click
    Neutralize,     // a close request for the browser: dispatched as nothing
    ToBrowserFirst, // the browser's accelerator handling gets it before the window does
};

FilterAction DecideFilterAction(const FilterInput& input);

// Whether the key value comes from the separate arrow and editing block (the extended keys).
bool IsExtendedKey(unsigned keyval);
