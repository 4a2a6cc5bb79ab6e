#pragma once

#include <string>
#include <vector>

// zelvane --dump=VIEW URL...: loads each page in a window that is never shown, a few at a time,
// waits until its top document is complete, writes its view to standard output in UTF-8 and
// exits. For scripts and CI.

// Whether a view of that name can be dumped: links, frames, images, fields, objects, source,
// text, cookies, events, or all of them.
bool IsDumpView(const std::string& view);
// The names, for the help text and the error that a wrong name gets.
std::string DumpViewNames();

// What a dump is asked for. "-" in place of the addresses reads them from standard input, one a
// line.
struct DumpRequest {
    std::string view; // one view, or "all"
    std::vector<std::string> addresses;
    bool json = false; // one JSON object a page and view and line, instead of text
};

// Runs the dump inside an initialised GTK; returns the exit status: 0 when every page loaded and
// gave its views, 1 when any did not (the reason on standard error). One page and one view as
// text writes the view alone, and nothing for a page that failed; more pages or views write a
// header line before each.
int RunDump(const DumpRequest& request);
