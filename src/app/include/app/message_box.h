#pragma once

#include <functional>
#include <string>

// Makes the program's message box the one every layer's messages and questions are shown in
// (platform::ShowMessage, platform::AskQuestion). Call it once, before the main window is made.
void InstallMessageBox();

// Routes every error that escapes an event handler to ReportCurrentException.
void InstallErrorHandler();

// Shows the message of the exception being handled; the one handler for errors that escape an
// event handler. Call it only inside a catch block.
void ReportCurrentException();

// Where the text of an error that belongs to a page (one that does not answer) is also said each
// time it comes, in a line the user sees without a box: the box shows it once per page, so that
// a page that keeps failing does not raise a storm of them, and a view it leaves empty is not
// taken for one that found nothing. None: the box alone.
void SetPageErrorLine(std::function<void(const std::string&)> line);
