#pragma once

#include "base/hresult.h"

#include <string_view>

namespace platform {

// Result codes of commands beyond the common ones.
inline constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT OLECMDERR_E_DISABLED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT OLECMDERR_E_CANCELED = static_cast<HRESULT>(0x80040103u);
inline constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = static_cast<HRESULT>(0x80040104u);

// Standard command numbers (no command group), for the document's command target, QueryStatusWB
// and ExecWB.
enum OleCommand : int {
    OLECMDID_SAVEAS = 4,
    OLECMDID_PRINT = 6,
    OLECMDID_PRINTPREVIEW = 7,
    OLECMDID_PAGESETUP = 8,
    OLECMDID_PROPERTIES = 10,
    OLECMDID_CUT = 11,
    OLECMDID_COPY = 12,
    OLECMDID_PASTE = 13,
    OLECMDID_SELECTALL = 17,
    OLECMDID_ZOOM = 19,
};

// Status bits of a command.
inline constexpr int OLECMDF_SUPPORTED = 1;
inline constexpr int OLECMDF_ENABLED = 2;

// Execution options.
inline constexpr unsigned OLECMDEXECOPT_DODEFAULT = 0;
inline constexpr unsigned OLECMDEXECOPT_PROMPTUSER = 1;
inline constexpr unsigned OLECMDEXECOPT_DONTPROMPTUSER = 2;

// A command group, named by its GUID.
struct CommandGroup {
    std::string_view id;
};
inline constexpr CommandGroup CGID_WebBrowser{"{ED016940-BD5B-11CF-BA4E-00C04FD70816}"};

// Commands of CGID_WebBrowser.
inline constexpr unsigned HTMLID_FIND = 1;
inline constexpr unsigned HTMLID_VIEWSOURCE = 2;
inline constexpr unsigned HTMLID_OPTIONS = 3;

// One command of a status query: its number, and the status bits the query fills in.
struct OLECMD {
    unsigned cmdID = 0;
    unsigned cmdf = 0;
};

} // namespace platform
