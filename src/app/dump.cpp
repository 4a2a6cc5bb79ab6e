#include "app/dump.h"

#include "app/document_views.h"
#include "app/main_window.h"

#include "base/errors.h"
#include "base/main_loop.h"
#include "base/user_message.h"
#include "wbfuncs/cookies.h"
#include "wbfuncs/document_info.h"
#include "wbfuncs/url_cache.h"

#include <glibmm/main.h>

#include <array>
#include <chrono>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 9> kViews = {
    "links", "frames", "images", "fields", "objects", "source", "text", "cookies", "events"};

// How long the page may take to complete: a page that never does must not hold a script for
// ever.
constexpr auto kLoadBound = std::chrono::seconds(60);

// Nobody is there to read a box: messages go to standard error, and any error fails the dump.
class StandardErrorMessages : public platform::UserMessages {
public:
    void show(platform::MessageKind kind, const std::string& text) override {
        std::cerr << "zelvane: " << text << '\n';
        if (kind != platform::MessageKind::Information)
            failed = true;
    }
    bool ask(const std::string& question) override {
        std::cerr << "zelvane: " << question << " (answered no)\n";
        return false;
    }
    bool failed = false;
};

// The view's text: list items each followed by LF (an item that holds line breaks keeps them).
std::string view_text(TfrmMyBrowser& window, const std::string& view) {
    const TfrmMyBrowser::BrowserPtr browser = window.MainBrowser();
    std::vector<std::string> lines;
    if (view == "source")
        return wbfuncs::GetDocumentSource(browser->Document());
    if (view == "cookies") {
        std::string cookie = wbfuncs::GetDocumentCookie(browser);
        return cookie.empty() ? cookie : cookie + '\n';
    }
    if (view == "links")
        wbfuncs::GetDocumentLinks(browser, lines);
    else if (view == "frames")
        CollectFrameUrls(browser, lines);
    else if (view == "images")
        wbfuncs::GetDocumentImages(browser, lines, wbfuncs::FindInUrlCache);
    else if (view == "fields")
        wbfuncs::GetDocumentFields(browser, lines);
    else if (view == "text")
        wbfuncs::GetDocumentPlainText(browser, lines);
    else if (view == "events")
        lines = window.EventLogLines();
    else if (view == "objects") {
        ObjectTreeLines tree;
        wbfuncs::FillObjectTree(tree, browser);
        lines = tree.Lines();
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

} // namespace

bool IsDumpView(const std::string& view) {
    for (std::string_view name : kViews)
        if (view == name)
            return true;
    return false;
}

std::string DumpViewNames() {
    std::string names;
    for (std::string_view name : kViews)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

int RunDump(const std::string& view, const std::string& url) {
    StandardErrorMessages messages;
    platform::UserMessages* previous = platform::SetUserMessages(&messages);
    struct Restore {
        platform::UserMessages* previous;
        ~Restore() { platform::SetUserMessages(previous); }
    } restore{previous};

    auto window = TfrmMyBrowser::Create(url);
    bool complete = false;
    sigc::connection done = window->OnMainDocumentComplete([&complete] { complete = true; });
    platform::wait_until([&] { return complete; }, kLoadBound);
    done.disconnect();

    int status = 0;
    TfrmMyBrowser::BrowserPtr browser = window->MainBrowser();
    if (!complete) {
        std::cerr << "zelvane: " << url << ": the page did not load within " << kLoadBound.count()
                  << " seconds\n";
        status = 1;
    } else if (browser->ShowsPageOfOurs()) {
        std::cerr << "zelvane: " << url << ": the page could not be loaded\n";
        status = 1;
    } else {
        try {
            std::string text = view_text(*window, view);
            if (messages.failed) {
                status = 1;
            } else {
                std::cout << text;
                std::cout.flush();
            }
        } catch (const std::exception& e) {
            std::cerr << "zelvane: " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}
