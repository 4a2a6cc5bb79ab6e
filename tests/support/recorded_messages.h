#pragma once

#include "base/user_message.h"

#include <string>
#include <vector>

namespace testing_support {

// Records what the program tells or asks the user, in place of the message box, while it lives.
class RecordedMessages : public platform::UserMessages {
public:
    struct Message {
        platform::MessageKind kind;
        std::string text;
    };

    RecordedMessages() : previous_(platform::SetUserMessages(this)) {}
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;
    ~RecordedMessages() override { platform::SetUserMessages(previous_); }

    void show(platform::MessageKind kind, const std::string& text) override {
        messages.push_back({kind, text});
    }
    bool ask(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Message& message : messages)
            result.push_back(message.text);
        return result;
    }

    std::vector<Message> messages;
    std::vector<std::string> questions;
    // The answer every question gets.
    bool answer = false;

private:
    platform::UserMessages* previous_;
};

} // namespace testing_support
