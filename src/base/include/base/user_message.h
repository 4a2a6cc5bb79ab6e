#pragma once

#include <string>

namespace platform {

enum class MessageKind { Information, Warning, Error };

// How every layer speaks to the user. The application installs one implementation (its message
// box); tests install a recorder. Without one, a plain GTK box is shown over the active window.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Shows the text; returns once the user has read it.
    virtual void show(MessageKind kind, const std::string& text) = 0;
    // Asks a question to be answered yes or no; true for yes.
    virtual bool ask(const std::string& question) = 0;
};

// Installs the implementation (null brings back the plain box) and returns the one it replaces.
// The caller keeps the object alive while it is installed.
UserMessages* SetUserMessages(UserMessages* messages);

// Nothing is shown once the program quits: nobody is there to read it, and a box would keep the
// program alive. A question asked then is answered no.
void ShowMessage(const std::string& text, MessageKind kind = MessageKind::Information);
bool AskQuestion(const std::string& question);

// Tells the user of a problem the program works around, such as a damaged history file: once
// per text and process, shown after the current event has been handled.
void ReportProblemOnce(const std::string& text);

} // namespace platform
