#pragma once

#include <string>

// zelvane --dump=VIEW URL: loads URL in a window that is never shown, waits until its top
// document is complete, writes the view to standard output in UTF-8 and exits. For scripts and
// CI.

// Whether a view of that name can be dumped: links, frames, images, fields, objects, source,
// text, cookies, events.
bool IsDumpView(const std::string& view);
// The names, for the help text and the error that a wrong name gets.
std::string DumpViewNames();

// Runs the dump inside an initialised GTK; returns the exit status: 0 with the view on standard
// output, 1 when the page did not load or the view could not be made (the reason on standard
// error, nothing on standard output).
int RunDump(const std::string& view, const std::string& url);
