// The browser control over a real web view: its properties, navigation, events and the
// document calls with their guarantees (answers, errors, waits that end).

#include "support/browser_fixture.h"
#include "support/hang_bound.h"
#include "support/page_script.h"
#include "support/xdo.h"

#include "base/errors.h"
#include "base/main_loop.h"
#include "base/settings.h"
#include "engine/web_view.h"

#include <glibmm/main.h>

#include <gtest/gtest-spi.h>

#include <chrono>
#include <functional>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using platform::Json;

TEST_F(BrowserTest, NeverNavigatedBrowserIsCompleteWithoutDocument) {
    EXPECT_EQ(browser->ReadyState(), platform::READYSTATE_COMPLETE);
    EXPECT_FALSE(browser->Document().has_value());
    EXPECT_EQ(browser->LocationURL(), "");
    EXPECT_FALSE(browser->Busy());
}

// Text files, images and media are shown in an HTML document the engine makes for them.
TEST_F(BrowserTest, DocumentsTheEngineShowsAsHtmlOfferTheHtmlInterface) {
    static const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
                               "DwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    server.route("/pixel.png", [](const Request&) {
        gsize size = 0;
        g_autofree guchar* bytes = g_base64_decode(kPng, &size);
        return Response{.content_type = "image/png",
                        .body = std::string(reinterpret_cast<char*>(bytes), size)};
    });
    server.route("/data.xml", [](const Request&) {
        return Response{.content_type = "application/xml", .body = "<?xml version=\"1.0\"?><a/>"};
    });
    server.route("/shape.svg", [](const Request&) {
        return Response{.content_type = "image/svg+xml",
                        .body = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"};
    });
    struct Case {
        std::string url;
        bool html;
    } cases[] = {
        {server.url("/text.txt"), true},
        {server.url("/pixel.png"), true},
        {"file:///etc/hostname", true},
        {server.url("/data.xml"), false},
        {server.url("/shape.svg"), false},
        {server.url("/page_a.html"), true},
        {"about:blank", true},
    };
    for (const Case& c : cases) {
        load(c.url);
        auto doc = browser->Document();
        ASSERT_TRUE(doc.has_value()) << c.url;
        EXPECT_EQ(doc->query_html_document().has_value(), c.html) << c.url;
        if (c.html) {
            EXPECT_EQ(doc->as_html_document().readyState(), "complete") << c.url;
            continue;
        }
        try {
            doc->as_html_document();
            ADD_FAILURE() << c.url << " converted";
        } catch (const platform::InterfaceNotSupported& e) {
            // The document model's text, then why in plain words, with the document's type.
            const std::string text = e.what();
            EXPECT_TRUE(text.starts_with("Interface not supported: the document shown is not an "
                                         "HTML page (it is " +
                                         doc->content_type() + ")"))
                << text;
        }
    }
    EXPECT_EQ(platform::InterfaceNotSupported().what(), std::string("Interface not supported"));
}

TEST_F(BrowserTest, DocumentCallsCarryUserTextAsValues) {
    load(server.url("/page_a.html"));
    // Text that would break or change a script it was pasted into.
    const std::string tricky = "a\"b'c\\d</script>${x}\u2028\n<b>é</b>";
    platform::HTMLDocument doc = document();
    auto body = doc.body();
    ASSERT_TRUE(body.has_value());
    body->put("title", tricky);
    EXPECT_EQ(body->text("title"), tricky);
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.body.title"),
              Json(tricky).dump());

    EXPECT_EQ(body->text("TAGNAME"), "BODY") << "members are found without regard to case";
    body->set_innerHTML("<p id=\"x\">new</p>");
    EXPECT_EQ(body->innerHTML(), "<p id=\"x\">new</p>");
    body->style().set("borderStyle", "none");
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.body.style.borderStyle"),
              "\"none\"");
}

// Page text may hold lone surrogates, which UTF-8 cannot: each is read as U+FFFD, and the rest of
// the text is kept.
TEST_F(BrowserTest, LoneSurrogatesOfPageTextReadAsReplacementCharacters) {
    load(server.url("/page_a.html"));
    page_eval(platform::web_view_of(*browser),
              "document.body.title = 'a\\ud800\\ud800b\\udc00\\x01'");
    auto body = document().body();
    ASSERT_TRUE(body.has_value());
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(body->text("title"), "a" + replacement + replacement + "b" + replacement + "\x01");
}

TEST_F(BrowserTest, PageScriptsCannotSeeOurScripts) {
    load(server.url("/page_a.html"));
    document().readyState();
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "typeof zelvane"), "\"undefined\"");
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "typeof window.webkit"), "\"undefined\"");
}

TEST_F(BrowserTest, MissingMemberIsAnErrorOfThePage) {
    load(server.url("/page_a.html"));
    EXPECT_THROW(document().get("noSuchMember"), platform::ScriptError);
    EXPECT_THROW(document().invoke("noSuchMethod"), platform::ScriptError);
}

TEST_F(BrowserTest, HungPageGivesAnErrorOfItsOwn) {
    load(server.url("/page_a.html"));
    browser->channel()->timeout = 300ms;
    page_start(platform::web_view_of(*browser),
               "setTimeout(() => { " + script_marking("/busy") +
                   " const t = Date.now(); while (Date.now() - t < 2500); }, 0)");
    ASSERT_TRUE(run_until([&] { return server.request_count("/busy") == 1; }));
    try {
        document().readyState();
        ADD_FAILURE() << "a hung page answered";
    } catch (const platform::PageDidNotAnswer& e) {
        // What is wrong and what the user can do about it.
        EXPECT_STREQ(e.what(), "The page is not answering: press Stop to end it (a script of "
                               "the page keeps it busy), or wait and try again.");
    }
    browser->channel()->timeout = 10s;
    EXPECT_TRUE(run_until([&] {
        try {
            return document().readyState() == "complete";
        } catch (const platform::PageDidNotAnswer&) {
            return false;
        }
    }));
}

// A page whose server forbids every script in it: the engine refuses the browser's own calls
// there ("Cannot execute JavaScript in this document"), and our module in the web process answers
// them in our world instead: reads, writes and the objects they hand out.
TEST_F(BrowserTest, APageThatForbidsScriptsIsAnsweredAllTheSame) {
    server.route("/sandboxed.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Sandboxed</title><body>text",
                        .headers = {{"Content-Security-Policy", "sandbox"}}};
    });
    load(server.url("/sandboxed.html"));
    EXPECT_EQ(document().readyState(), "complete");
    EXPECT_EQ(document().URL(), server.url("/sandboxed.html"));
    auto body = document().body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text("innerText"), "text");
    document().set_designMode("on");
    EXPECT_EQ(document().designMode(), "On");
}

// A question that a page leaves open until a load replaces it (as a page being replaced may,
// while the browser asks it whether it still answers) says nothing about the page that came:
// the browser does not take that one as hung once the question is old.
TEST_F(BrowserTest, AQuestionLostWithItsPageDoesNotMakeTheNextOneHung) {
    for (const std::string& from :
         {std::string(platform::kStartPageAddress), server.url("/page_a.html")}) {
        load(from);
        HangBound bound(300ms);
        browser->channel()->send("return new Promise(() => {});", "", {});
        load(server.url("/page_b.html"));
        // Longer than a page may leave a question unanswered: time for the browser to take the
        // page as hung, which it must not.
        run_for(600ms);
        EXPECT_FALSE(browser->Hung()) << from;
        EXPECT_NO_THROW(document().readyState()) << from;
    }
}

// A call of ours that runs longer than the hang bound while it says that it is at work (a
// collector on a heavy page) does not make the page pass for hung; the same call, silent, does,
// until it answers.
TEST_F(BrowserTest, APageAtWorkOnOurCallIsNotTakenAsHung) {
    // Long enough for a word sent by a busy web process to arrive on a loaded machine.
    HangBound bound(1000ms);
    load(server.url("/page_a.html"));
    struct Case {
        const char* what;
        bool says;
        bool hung;
    } cases[] = {{"saying it is at work", true, false}, {"silent", false, true}};
    for (const Case& c : cases) {
        const std::string body =
            std::string("const t = performance.now(); let said = t;"
                        "while (performance.now() - t < 2500) {") +
            (c.says ? "if (performance.now() - said > 50) { said = performance.now(); "
                      "zelvaneAtWork(); }"
                    : "") +
            "} return null;";
        bool done = false;
        bool ran = false;
        bool was_hung = false;
        browser->channel()->send(body.c_str(), "", [&](bool ok) {
            ran = ok;
            done = true;
        });
        ASSERT_TRUE(run_until([&] {
            was_hung = was_hung || browser->Hung();
            return done;
        })) << c.what;
        EXPECT_TRUE(ran) << c.what;
        EXPECT_EQ(was_hung, c.hung) << c.what;
        // Its answer shows that the page runs.
        EXPECT_FALSE(browser->Hung()) << c.what;
    }
}

// Each way a browser can go away while a call waits on it ends the call with BrowserGone,
// long before the call's own time limit.
TEST_F(BrowserTest, CallEndsWhenItsBrowserGoes) {
    struct Case {
        const char* what;
        std::function<void(platform::WebBrowser&)> end;
    } cases[] = {
        {"closed", [](platform::WebBrowser& b) { b.Close(); }},
        {"web process ended",
         [](platform::WebBrowser& b) {
             webkit_web_view_terminate_web_process(platform::web_view_of(b));
         }},
    };
    for (const Case& c : cases) {
        if (!browser->alive()) {
            browser = platform::WebBrowser::create();
            window.add(browser->widget());
        }
        load(server.url("/page_a.html"));
        platform::HTMLDocument doc = document();
        server.clear_requests();
        page_start(platform::web_view_of(*browser),
                   "setTimeout(() => { " + script_marking("/busy") +
                       " const t = Date.now(); while (Date.now() - t < 5000); }, 0)");
        ASSERT_TRUE(run_until([&] { return server.request_count("/busy") == 1; })) << c.what;
        Glib::signal_timeout().connect_once([&] { c.end(*browser); }, 200);
        auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(doc.readyState(), platform::BrowserGone) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << c.what;
    }
    // After its web process ended, the browser loads the next page.
    load(server.url("/page_b.html"));
    EXPECT_EQ(document().text("title"), "Page B");
}

TEST_F(BrowserTest, WaitsEndWhenTheApplicationQuits) {
    Glib::signal_timeout().connect_once([] { platform::request_quit(); }, 100);
    EXPECT_FALSE(platform::wait_until([] { return false; }));
    platform::reset_quit_request();
}

TEST_F(BrowserTest, NavigateWithoutHistoryReplacesTheCurrentEntry) {
    load(server.url("/page_a.html"));
    load(server.url("/page_b.html"));
    load(server.url("/page_c.html"), platform::navNoHistory);
    EXPECT_EQ(browser->LocationURL(), server.url("/page_c.html"));
    browser->GoBack();
    ASSERT_TRUE(run_until([&] { return browser->LocationURL() == server.url("/page_a.html"); }))
        << "back led to " << browser->LocationURL();
}

TEST_F(BrowserTest, NavigateWithoutHistoryReplacesABlankPage) {
    load("about:blank");
    load(server.url("/page_a.html"), platform::navNoHistory);
    EXPECT_EQ(browser->LocationURL(), server.url("/page_a.html"));
    EXPECT_FALSE(webkit_web_view_can_go_back(platform::web_view_of(*browser)));
}

// A window that showed another browser's state learns this one's from any navigation, and a page
// without a title is named by its address, not left with the title before it.
TEST_F(BrowserTest, EveryNavigationReportsBothCommandStatesAndATitle) {
    server.route("/untitled.html",
                 [](const Request&) { return Response{.body = "<!DOCTYPE html><p>No title</p>"}; });
    std::vector<std::string> commands;
    std::string title;
    browser->CommandStateChange.connect([&](platform::WebBrowser&, long command, bool enable) {
        commands.push_back(std::to_string(command) + (enable ? " on" : " off"));
    });
    browser->TitleChange.connect([&](platform::WebBrowser&, const std::string& t) { title = t; });
    struct Case {
        std::string url;
        std::string title;
        std::vector<std::string> commands;
    } cases[] = {
        {"about:blank", "about:blank", {"1 off", "2 off"}},
        {server.url("/page_a.html"), "Page A", {"2 on", "1 off", "2 on"}},
        {server.url("/untitled.html"), server.url("/untitled.html"), {"1 off", "2 on"}},
        {server.url("/text.txt"), server.url("/text.txt"), {"1 off", "2 on"}},
    };
    for (const Case& c : cases) {
        commands.clear();
        load(c.url);
        EXPECT_TRUE(run_until([&] { return title == c.title; })) << c.url << ": " << title;
        EXPECT_EQ(commands, c.commands) << c.url;
    }
}

// A handler may let go of the last reference to its browser (its tab closed) from any event, the
// back and forward states among them: the browser outlives the engine's handler that raised it.
TEST_F(BrowserTest, AHandlerMayLetItsBrowserGo) {
    load(server.url("/page_a.html"));
    load(server.url("/page_b.html"));
    browser->GoBack();
    ASSERT_TRUE(wait_complete());
    // The next page takes the forward entry away: the forward state is told first, the back
    // state after it.
    bool let_go = false;
    browser->CommandStateChange.connect([&](platform::WebBrowser&, long, bool) {
        if (!std::exchange(let_go, true))
            browser.reset();
    });
    browser->Navigate(server.url("/page_c.html"));
    EXPECT_TRUE(run_until([&] { return let_go; }));
    run_pending();
    browser = platform::WebBrowser::create();
}

TEST_F(BrowserTest, InvalidAddressIsRefused) {
    EXPECT_THROW(browser->Navigate("http://[broken"), platform::Error);
    EXPECT_EQ(browser->ReadyState(), platform::READYSTATE_COMPLETE);
}

TEST_F(BrowserTest, FramesReportTheirDocumentsWithTheirNames) {
    TestServer other(ZELVANE_FIXTURES_DIR);
    server.route("/frames.html", [&](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Frames</title>"
                                "<iframe name=\"left\" src=\"/frame_left.html\"></iframe>"
                                "<iframe name=\"right\" src=\"" +
                                other.url("/page_b.html") +
                                "\"></iframe>"
                                "<iframe src=\"/page_c.html\"></iframe>"};
    });
    std::vector<std::string> frames;
    int top = 0;
    browser->DocumentComplete.connect(
        [&](platform::WebBrowser& sender, const platform::Dispatch& from, const std::string& url) {
            if (&from == &sender.ControlInterface()) {
                ++top;
                EXPECT_EQ(url, server.url("/frames.html"));
            } else {
                frames.push_back(dynamic_cast<const platform::FrameDispatch&>(from).name());
            }
        });
    load(server.url("/frames.html"));
    run_until([&] { return frames.size() >= 3; }, 5s);
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"", "left", "right"}));
    EXPECT_EQ(top, 1);
}

// A frame's page can dispatch load events of its own, with whatever window name it likes: only
// the engine's loads are reported. Each faking frame then adds a frame of its own, whose real load
// comes after all its fakes.
TEST_F(BrowserTest, FramesLoadEventsOfThePageAreNotReported) {
    TestServer other(ZELVANE_FIXTURES_DIR);
    auto faker = [](const Request& r) {
        const std::string name = r.query.substr(0, r.query.find('-'));
        const std::string count = r.query.substr(r.query.find('-') + 1);
        return Response{.body =
                            "<!DOCTYPE html><body><script>let faking = false;"
                            "addEventListener('load', () => { if (faking) return; faking = true;"
                            "for (let i = 0; i < " +
                            count +
                            "; i++) { window.name = 'fake' + i; "
                            "dispatchEvent(new Event('load')); }"
                            "const f = document.createElement('iframe'); f.name = 'after-" +
                            name +
                            "'; f.src = '/page_c.html'; document.body.append(f);"
                            "})</script>"};
    };
    server.route("/faker.html", faker);
    other.route("/faker.html", faker);
    server.route("/fakes.html", [&](const Request&) {
        return Response{.body = "<!DOCTYPE html><iframe name=same src='/faker.html?same-50'>"
                                "</iframe><iframe name=cross src='" +
                                other.url("/faker.html?cross-2000") + "'></iframe>"};
    });
    std::vector<std::string> frames;
    browser->DocumentComplete.connect(
        [&](platform::WebBrowser& sender, const platform::Dispatch& from, const std::string&) {
            if (&from != &sender.ControlInterface())
                frames.push_back(dynamic_cast<const platform::FrameDispatch&>(from).name());
        });
    load(server.url("/fakes.html"));
    ASSERT_TRUE(run_until([&] {
        return std::count(frames.begin(), frames.end(), "after-same") +
                   std::count(frames.begin(), frames.end(), "after-cross") ==
               2;
    }));
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"after-cross", "after-same", "cross", "same"}));
}

// A page whose frames keep loading reports a bounded number of frame loads per top document, the
// last one marked as such; the next document starts the count again.
TEST_F(BrowserTest, FrameLoadsReportedPerDocumentAreBounded) {
    server.route("/many.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><script>for (let i = 0; i < 30; i++) {"
                                "const f = document.createElement('iframe'); f.name = 'f' + i; "
                                "f.src = '/page_c.html?' + i; document.body.append(f); }</script>"};
    });
    browser->frame_loads_reported = 10;
    int reported = 0;
    std::vector<int> last;
    browser->DocumentComplete.connect(
        [&](platform::WebBrowser& sender, const platform::Dispatch& from, const std::string&) {
            if (&from == &sender.ControlInterface())
                return;
            ++reported;
            if (dynamic_cast<const platform::FrameDispatch&>(from).last_reported())
                last.push_back(reported);
        });
    for (int round = 1; round <= 2; ++round) {
        server.clear_requests();
        load(server.url("/many.html"));
        // Every frame has loaded once all 30 were served and the document is complete.
        ASSERT_TRUE(run_until([&] { return server.request_count("/page_c.html") == 30; }));
        ASSERT_TRUE(wait_complete());
        EXPECT_EQ(reported, 10 * round);
        EXPECT_EQ(last, (round == 1 ? std::vector<int>{10} : std::vector<int>{10, 20}));
    }
}

TEST_F(BrowserTest, EventsFollowALoad) {
    std::vector<std::string> events;
    browser->BeforeNavigate2.connect([&](platform::WebBrowser&, const platform::Dispatch&,
                                         const std::string& url, long, const std::string&,
                                         const platform::RequestExtras&,
                                         bool&) { events.push_back("before " + url); });
    browser->NavigateComplete2.connect(
        [&](platform::WebBrowser&, const platform::Dispatch&, const std::string& url) {
            events.push_back("navigated " + url);
        });
    browser->TitleChange.connect(
        [&](platform::WebBrowser&, const std::string& t) { events.push_back("title " + t); });
    browser->CommandStateChange.connect([&](platform::WebBrowser&, long command, bool enable) {
        events.push_back("command " + std::to_string(command) + (enable ? " on" : " off"));
    });
    load(server.url("/page_a.html"));
    // A link the page follows by itself reports its own target, not the old address.
    page_start(platform::web_view_of(*browser), "document.getElementById('next').click()");
    ASSERT_TRUE(run_until([&] { return browser->LocationURL() == server.url("/page_b.html"); }));
    ASSERT_TRUE(wait_complete());
    ASSERT_TRUE(run_until([&] { return events.back() == "title Page B"; }));
    // The history changes just before the new page commits.
    // Both command states follow every navigation.
    std::vector<std::string> expected = {"before " + server.url("/page_a.html"),
                                         "navigated " + server.url("/page_a.html"),
                                         "command 1 off",
                                         "command 2 off",
                                         "title Page A",
                                         "before " + server.url("/page_b.html"),
                                         "command 2 on",
                                         "navigated " + server.url("/page_b.html"),
                                         "command 1 off",
                                         "command 2 on",
                                         "title Page B"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(browser->LocationName(), "Page B");
}

TEST_F(BrowserTest, NewWindowGoesToTheBrowserTheHandlerGives) {
    auto target = platform::WebBrowser::create();
    Gtk::Window second;
    second.add(target->widget());
    second.show_all();
    bool refuse = true;
    int asked = 0;
    browser->NewWindow2.connect(
        [&](platform::WebBrowser&, std::shared_ptr<platform::WebBrowser>& ppDisp, bool& cancel) {
            ++asked;
            if (refuse)
                cancel = true;
            else
                ppDisp = target;
        });
    load(server.url("/opener.html"));
    ASSERT_TRUE(xdo::focus(window.gobj()));
    xdo::click(GTK_WIDGET(platform::web_view_of(*browser)), 50, 50);
    ASSERT_TRUE(run_until([&] { return asked == 1; }));
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "window.opened"), "null");

    refuse = false;
    page_eval(platform::web_view_of(*browser), "target = '/closer.html'");
    xdo::click(GTK_WIDGET(platform::web_view_of(*browser)), 50, 50);
    ASSERT_TRUE(run_until([&] {
        return target->LocationURL() == server.url("/closer.html") &&
               target->ReadyState() == platform::READYSTATE_COMPLETE;
    }));
    // The page in the new window may close it: the control reports the request.
    bool closing = false;
    target->WindowClosing.connect([&](platform::WebBrowser&) { closing = true; });
    page_start(platform::web_view_of(*target), "window.close()");
    EXPECT_TRUE(run_until([&] { return closing; }));
    target->Close();
}

// The page that asks for a window is blocked until the handler returns: a wait in the handler
// could not end. It fails at once, with an error the test sees, and the page goes on.
TEST_F(BrowserTest, AWaitInTheNewWindowHandlerFailsAtOnce) {
    struct Case {
        const char* what;
        std::function<void(platform::WebBrowser&)> wait;
    };
    const Case cases[] = {
        {"a call into the document",
         [](platform::WebBrowser& b) { b.Document()->as_html_document().URL(); }},
        {"a wait of its own",
         [](platform::WebBrowser&) { platform::wait_until([] { return false; }); }},
    };
    load(server.url("/opener.html"));
    ASSERT_TRUE(xdo::focus(window.gobj()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        bool asked = false;
        sigc::connection handler =
            browser->NewWindow2.connect([&](platform::WebBrowser& sender,
                                            std::shared_ptr<platform::WebBrowser>&, bool& cancel) {
                asked = true;
                cancel = true;
                try {
                    c.wait(sender);
                } catch (const platform::WaitForbidden& e) {
                    error = e.what();
                } catch (const std::exception& e) {
                    error = std::string("not refused: ") + e.what();
                }
            });
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            xdo::click(GTK_WIDGET(platform::web_view_of(*browser)), 50, 50);
            run_until([&] { return asked; });
        }
        handler.disconnect();
        ASSERT_TRUE(asked);
        EXPECT_EQ(error, "A wait was started inside the new-window handler, where the engine "
                         "waits for the program");
        ASSERT_EQ(failures.size(), 1) << "the critical message fails a test";
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(error),
                  std::string::npos)
            << failures.GetTestPartResult(0).message();
        EXPECT_EQ(browser->Document()->as_html_document().URL(), server.url("/opener.html"));
    }
}

// A page opens a window only from the user's click, one per click, however many it asks for.
TEST_F(BrowserTest, PagesOpenWindowsOnlyFromAClickOnePerClick) {
    server.route("/timer.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Timer</title><script>onload = () => "
                                "setTimeout(() => { for (let i = 0; i < 5; ++i) "
                                "window.open('/page_b.html'); document.title = 'Opened'; }, 100);"
                                "</script>"};
    });
    int asked = 0;
    browser->NewWindow2.connect(
        [&](platform::WebBrowser&, std::shared_ptr<platform::WebBrowser>&, bool& cancel) {
            ++asked;
            cancel = true;
        });
    load(server.url("/timer.html"));
    ASSERT_TRUE(run_until([&] { return page_title(platform::web_view_of(*browser)) == "Opened"; }));
    run_pending();
    EXPECT_EQ(asked, 0) << "a timer of the page";

    load(server.url("/opener.html"));
    WebKitWebView* view = platform::web_view_of(*browser);
    // The engine asks for each window before the script goes on.
    page_eval(view, "for (let i = 0; i < 5; ++i) openTarget('/page_b.html')");
    run_pending();
    EXPECT_EQ(asked, 0) << "a script of the page";

    page_eval(view, "times = 10");
    ASSERT_TRUE(xdo::focus(window.gobj()));
    for (int click = 1; click <= 2; ++click) {
        xdo::click(GTK_WIDGET(view), 50, 50);
        EXPECT_TRUE(run_until([&] { return asked >= click; })) << "click " << click;
        // The page answers once its click handler, which asks for all its windows, is over.
        page_eval(view, "0");
        run_pending();
        EXPECT_EQ(asked, click) << "one window per click";
    }
    xdo::click(GTK_WIDGET(view), 50, 170, xdo::Button::middle);
    EXPECT_TRUE(run_until([&] { return asked == 3; })) << "a middle click on a link";
}

} // namespace
} // namespace testing_support
