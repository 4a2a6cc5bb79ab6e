#pragma once

// Makes the program's message box the one every layer's messages and questions are shown in
// (platform::ShowMessage, platform::AskQuestion). Call it once, before the main window is made.
void InstallMessageBox();

// Routes every error that escapes an event handler to ReportCurrentException.
void InstallErrorHandler();

// Shows the message of the exception being handled; the one handler for errors that escape an
// event handler. Call it only inside a catch block.
void ReportCurrentException();
