#include "app/dump.h"

#include "app/document_views.h"
#include "app/main_window.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/main_loop.h"
#include "base/user_message.h"
#include "engine/address.h"
#include "wbfuncs/cookies.h"
#include "wbfuncs/document_info.h"
#include "wbfuncs/url_cache.h"

#include <glibmm/main.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 9> kViews = {
    "links", "frames", "images", "fields", "objects", "source", "text", "cookies", "events"};
constexpr std::string_view kAllViews = "all";
using Views = std::vector<std::string_view>;

// How long each page may take to complete: a page that never does must not hold a script for
// ever.
constexpr auto kLoadBound = std::chrono::seconds(60);
// Pages loaded at the same time: four dumped 100 small pages fastest on two cores (3.8 s;
// three took 4.1 s, eight 6.2 s).
constexpr std::size_t kPagesAtOnce = 4;

// Nobody is there to read a box: messages go to standard error, and any error fails the view
// being made.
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

// The view's text, as the Document Info tab's Copy All gives it.
std::string view_text(TfrmMyBrowser& window, std::string_view view) {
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
    return JoinedLines(lines);
}

// The text's lines without their line ends (LF, or the source's CR LF).
platform::Json::Array lines_of(const std::string& text) {
    platform::Json::Array lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// One page of the dump, from its load to its output.
struct Page {
    std::string address;
    std::chrono::steady_clock::time_point deadline;
    bool complete = false;
    bool finished = false;
    bool failed = false;
    std::string output;
};

// A window that loads one page after another: a new window for each page costs about 100 ms of
// the main thread and a new web process. A window whose page did not end its load normally is
// not used again, so that nothing of that page reaches the next one.
struct Slot {
    std::unique_ptr<TfrmMyBrowser> window;
    sigc::connection done;
    Page* page = nullptr;
};

class Dump {
public:
    Dump(const Views& views, bool json, bool headers)
        : views_(views), json_(json), headers_(headers) {}

    // Where the dump's messages go while it runs.
    platform::UserMessages& messages() { return messages_; }

    void start(Slot& slot, Page& page) {
        slot.page = &page;
        page.deadline = std::chrono::steady_clock::now() + kLoadBound;
        if (slot.window) {
            slot.window->MainBrowser()->Navigate(page.address);
            return;
        }
        slot.window = TfrmMyBrowser::Create(page.address);
        slot.done = slot.window->OnMainDocumentComplete([&slot] {
            if (slot.page)
                slot.page->complete = true;
        });
    }

    static bool ready(const Slot& slot) {
        return slot.page &&
               (slot.page->complete || std::chrono::steady_clock::now() >= slot.page->deadline);
    }

    // Makes the page's views; the window loads the next page, or goes when this one failed.
    void finish(Slot& slot) {
        Page& page = *slot.page;
        TfrmMyBrowser::BrowserPtr browser = slot.window->MainBrowser();
        std::string failure;
        if (!page.complete)
            failure =
                "the page did not load within " + std::to_string(kLoadBound.count()) + " seconds";
        else if (browser->ShowsPageOfOurs())
            failure = "the page could not be loaded";
        if (!failure.empty()) {
            page.failed = true;
            std::cerr << "zelvane: " << page.address << ": " << failure << '\n';
            if (json_)
                for (std::string_view view : views_)
                    add_json(page, view, "failed", {}, failure);
            else if (headers_)
                page.output += "==> " + page.address + " <== failed: " + failure + '\n';
        } else {
            if (headers_ && !json_)
                page.output += "==> " + page.address + " <== loaded\n";
            for (std::string_view view : views_)
                add_view(*slot.window, page, view);
        }
        slot.page = nullptr;
        if (!failure.empty() || browser->Busy()) {
            slot.done.disconnect();
            slot.window.reset();
        }
        page.finished = true;
    }

private:
    void add_view(TfrmMyBrowser& window, Page& page, std::string_view view) {
        messages_.failed = false;
        std::string text;
        std::string error;
        try {
            text = view_text(window, view);
            if (messages_.failed)
                error = "the view " + std::string(view) + " could not be made";
        } catch (const std::exception& e) {
            std::cerr << "zelvane: " << page.address << ": " << e.what() << '\n';
            error = e.what();
        }
        if (!error.empty())
            page.failed = true;
        if (json_) {
            add_json(page, view, error.empty() ? "loaded" : "failed",
                     error.empty() ? lines_of(text) : platform::Json::Array{}, error);
            return;
        }
        if (!error.empty()) {
            if (headers_)
                page.output += "--> " + std::string(view) + " failed: " + error + '\n';
            return;
        }
        if (views_.size() > 1)
            page.output += "--> " + std::string(view) + '\n';
        page.output += text;
        // The next header starts a line of its own, after a source without a last line end.
        if (headers_ && !text.empty() && text.back() != '\n')
            page.output += '\n';
    }

    void add_json(Page& page, std::string_view view, const char* status,
                  platform::Json::Array lines, const std::string& error) {
        platform::Json::Object object{{"url", page.address},
                                      {"view", std::string(view)},
                                      {"status", status},
                                      {"lines", std::move(lines)}};
        if (!error.empty())
            object.emplace("error", error);
        page.output += platform::Json(std::move(object)).dump() + '\n';
    }

    const Views& views_;
    bool json_;
    bool headers_;
    StandardErrorMessages messages_;
};

// The addresses a line each from standard input, as the command line would take them.
std::vector<std::string> addresses_from_input() {
    std::vector<std::string> addresses;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        auto last = line.find_last_not_of(" \t");
        addresses.push_back(
            platform::address_from_command_line(line.substr(first, last - first + 1)));
    }
    return addresses;
}

} // namespace

bool IsDumpView(const std::string& view) {
    if (view == kAllViews)
        return true;
    return std::find(kViews.begin(), kViews.end(), view) != kViews.end();
}

std::string DumpViewNames() {
    std::string names;
    for (std::string_view name : kViews)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names + " or " + std::string(kAllViews);
}

int RunDump(const DumpRequest& request) {
    Views views;
    if (request.view == kAllViews)
        views.assign(kViews.begin(), kViews.end());
    else
        views.push_back(request.view);
    const bool from_input = request.addresses.size() == 1 && request.addresses.front() == "-";
    std::vector<Page> pages;
    for (const std::string& address : from_input ? addresses_from_input() : request.addresses) {
        pages.emplace_back();
        pages.back().address = address;
    }
    const bool headers = pages.size() > 1 || views.size() > 1 || from_input;

    Dump dump(views, request.json, headers);
    platform::UserMessages* previous = platform::SetUserMessages(&dump.messages());
    struct Restore {
        platform::UserMessages* previous;
        ~Restore() { platform::SetUserMessages(previous); }
    } restore{previous};

    int status = 0;
    std::size_t next = 0;
    std::size_t written = 0;
    std::vector<Slot> slots(std::min(kPagesAtOnce, pages.size()));
    while (written < pages.size()) {
        for (Slot& slot : slots)
            if (!slot.page && next < pages.size())
                dump.start(slot, pages[next++]);
        auto now = std::chrono::steady_clock::now();
        auto first_deadline = now + kLoadBound;
        for (const Slot& slot : slots)
            if (slot.page)
                first_deadline = std::min(first_deadline, slot.page->deadline);
        platform::wait_until(
            [&] { return std::any_of(slots.begin(), slots.end(), Dump::ready); },
            std::chrono::duration_cast<std::chrono::milliseconds>(first_deadline - now) +
                std::chrono::milliseconds(10));
        // Made one at a time: the others go on loading meanwhile.
        for (Slot& slot : slots)
            if (Dump::ready(slot))
                dump.finish(slot);
        // Written in the order asked, each as soon as those before it are.
        for (; written < pages.size() && pages[written].finished; ++written) {
            std::cout << pages[written].output;
            std::cout.flush();
            if (pages[written].failed)
                status = 1;
            pages[written].output.clear();
        }
    }
    return status;
}
