// The web process module under AddressSanitizer: the module is loaded, instrumented, into the
// web processes with the sanitizer's runtime, and the frame walk runs scripts that add and remove
// frames while it is under way. A read of freed memory ends the web process, which fails here.

#include "support/browser_fixture.h"

#include "engine/web_context.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {
namespace {

using platform::Json;

// Loads the instrumented module into every web process this program starts. Set up before the
// first browser exists: a base class that comes before the browser's fixture.
struct SanitizedWebProcesses {
    SanitizedWebProcesses() {
        [[maybe_unused]] static const bool once = [] {
            platform::load_web_extensions_from(ZELVANE_WEB_EXTENSIONS_ASAN_DIR);
            // Only the web processes (and the engine's other helpers) get the runtime: this
            // program has read its own environment already. A report aborts the process, which
            // the browser sees as a crash.
            g_setenv("LD_PRELOAD", ZELVANE_ASAN_RUNTIME, TRUE);
            g_setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", TRUE);
            return true;
        }();
    }
};

// Whether some process of this machine runs the instrumented module with the sanitizer's runtime.
bool sanitized_module_running() {
    const std::string module =
        std::string(ZELVANE_WEB_EXTENSIONS_ASAN_DIR) + "/libzelvane-web-extension.so";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream maps(entry.path() / "maps");
        std::string text(std::istreambuf_iterator<char>(maps), {});
        if (text.find(module) != std::string::npos && text.find("libasan") != std::string::npos)
            return true;
    }
    return false;
}

class FrameWalkTest : private SanitizedWebProcesses, public BrowserTest {
protected:
    // Runs `script` in our world in the document of every frame, through the walk.
    std::string walk_running(const std::string& script) {
        Json::Object arguments{{"h", 2}, {"m", "eval"}, {"args", Json::Array{script}}};
        return browser->channel()->call_frames("invoke", Json(arguments));
    }

    size_t frames_seen() {
        return Json::parse(browser->channel()->call_frames("", Json())).as_array().size();
    }
};

// Each frame adds frames and takes some away (its own and others') while the walk goes on: the
// engine reports the new frames' windows to the module from inside the walk's own script.
constexpr const char* kChurn = R"(
    (() => {
        for (let i = 0; i < 6; i++) {
            const frame = document.createElement("iframe");
            document.body.appendChild(frame);
            frame.contentWindow.document.title;
        }
        const frames = document.querySelectorAll("iframe");
        for (let i = 0; i < frames.length; i += 3) frames[i].remove();
        return frames.length;
    })()
)";

TEST_F(FrameWalkTest, FramesAddedAndRemovedDuringTheWalkLeaveTheModuleSound) {
    server.route("/churn.html", [](const Request&) {
        std::string body = "<!DOCTYPE html><body>";
        for (int i = 0; i < 4; ++i)
            body += "<iframe src='/leaf.html'></iframe>";
        return Response{.body = body + "</body>"};
    });
    server.route("/leaf.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p>leaf</p></body>"};
    });
    load_with_frames(server.url("/churn.html"), 4);
    for (int round = 0; round < 2; ++round)
        EXPECT_NO_THROW(walk_running(kChurn)) << "round " << round;
    ASSERT_TRUE(sanitized_module_running());
    // The web process lived through it, and the walk sees the frames as they are now.
    EXPECT_TRUE(browser->Document());
    EXPECT_GT(frames_seen(), 5u);
}

} // namespace
} // namespace testing_support
