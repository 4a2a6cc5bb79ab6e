#pragma once

namespace platform {

// Adds the commands that the control's own dialogs carry out to the command table: Save As,
// Print, Print Preview, Page Setup and Properties, and Find, View Source and Internet Options of
// the CGID_WebBrowser group. The program does it once at start; doing it again changes nothing.
void register_dialog_commands();

} // namespace platform
