// The program itself, started as a user starts it: it comes up whatever state its folders are in,
// and offline it stays offline from its first request on.

#include "base/json.h"
#include "support/connection_counter.h"
#include "support/main_loop.h"
#include "support/test_server.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void make_plain_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "not a folder";
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// One run of the program in a fresh HOME of its own, with its XDG folders inside.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& name)
        : root(fs::path(g_get_home_dir()) / name), config(root / "config"), data(root / "data"),
          cache(root / "cache"), tmp(root / "tmp") {
        for (const fs::path& dir : {config, data, cache, tmp})
            fs::create_directories(dir);
    }
    ~ProgramRun() {
        if (!process_)
            return;
        // The engine's processes share the program's process group.
        kill(-pid_, SIGKILL);
        run_until([&] { return *exited_; });
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the program on the address; returns whether it loaded its first page.
    bool start(const std::string& address) {
        std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher = launcher_for_run();
        process_.reset(g_subprocess_launcher_spawn(launcher.get(), nullptr, ZELVANE_PROGRAM,
                                                   "--print-when-loaded", address.c_str(),
                                                   nullptr));
        if (!process_)
            return false;
        watch();
        auto loaded = [&] {
            return read_all(root / "out.txt").find("loaded") != std::string::npos;
        };
        run_until([&] { return *exited_ || loaded(); }, 60s);
        return loaded();
    }

    // Runs the program with the arguments to its end; returns its exit status (-1 when it did
    // not end within the bound).
    int run_to_end(const std::vector<std::string>& arguments,
                   std::chrono::milliseconds bound = 60s) {
        std::vector<const char*> argv{ZELVANE_PROGRAM};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        // The launcher writes over the files without truncating them.
        fs::remove(root / "out.txt");
        fs::remove(root / "err.txt");
        std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher = launcher_for_run();
        process_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), nullptr));
        if (!process_)
            return -1;
        watch();
        if (!run_until([&] { return *exited_; }, bound))
            return -1;
        int status = g_subprocess_get_exit_status(process_.get());
        process_.reset();
        exited_ = std::make_shared<bool>(false);
        return status;
    }

    // Waits until every process of the last run's group has ended (the engine's outlive the
    // program for a moment); false when some are still there after the bound.
    bool wait_for_its_processes(std::chrono::milliseconds bound = 10s) {
        return run_until([&] { return kill(-pid_, 0) != 0 && errno == ESRCH; }, bound);
    }

    std::string output() const { return read_all(root / "out.txt"); }
    std::string errors() const { return read_all(root / "err.txt"); }
    // The lines of standard error that hold the text.
    std::vector<std::string> error_lines_with(const std::string& text) const {
        std::vector<std::string> lines;
        std::istringstream in(errors());
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // Starts the program with the arguments and returns at once; end() waits for its end.
    bool begin(const std::vector<std::string>& arguments) {
        std::vector<const char*> argv{ZELVANE_PROGRAM};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher = launcher_for_run();
        process_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), nullptr));
        if (!process_)
            return false;
        watch();
        return true;
    }
    // Sends the program the signal and waits for its end; false when it did not end.
    bool end(int signal) {
        kill(pid_, signal);
        bool ended = run_until([&] { return *exited_; }, 20s);
        process_.reset();
        exited_ = std::make_shared<bool>(false);
        return ended;
    }

    const fs::path root, config, data, cache, tmp;
    // The folder the program starts in; the test's own when empty.
    fs::path cwd;
    // Runs the program without a display, as on a server.
    bool without_display = false;
    // The file its standard input reads; none when empty.
    fs::path input;

private:
    // The program's own HOME and XDG folders; its output goes to out.txt and err.txt.
    std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher_for_run() {
        std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher(
            g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
        for (auto [variable, value] : {std::pair{"HOME", &root},
                                       {"XDG_CONFIG_HOME", &config},
                                       {"XDG_DATA_HOME", &data},
                                       {"XDG_CACHE_HOME", &cache},
                                       {"TMPDIR", &tmp}})
            g_subprocess_launcher_setenv(launcher.get(), variable, value->c_str(), TRUE);
        if (without_display)
            for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
                g_subprocess_launcher_unsetenv(launcher.get(), variable);
        if (!cwd.empty())
            g_subprocess_launcher_set_cwd(launcher.get(), cwd.c_str());
        if (!input.empty())
            g_subprocess_launcher_set_stdin_file_path(launcher.get(), input.c_str());
        g_subprocess_launcher_set_stdout_file_path(launcher.get(), (root / "out.txt").c_str());
        g_subprocess_launcher_set_stderr_file_path(launcher.get(), (root / "err.txt").c_str());
        g_subprocess_launcher_set_child_setup(
            launcher.get(), [](gpointer) { setpgid(0, 0); }, nullptr, nullptr);
        return launcher;
    }

    // Learns when the process ends.
    void watch() {
        pid_ = std::stoi(g_subprocess_get_identifier(process_.get()));
        // The flag outlives this object should the callback come late.
        g_subprocess_wait_async(
            process_.get(), nullptr,
            [](GObject*, GAsyncResult*, gpointer flag) {
                std::unique_ptr<std::shared_ptr<bool>> exited(
                    static_cast<std::shared_ptr<bool>*>(flag));
                **exited = true;
            },
            new std::shared_ptr<bool>(exited_));
    }

    std::unique_ptr<GSubprocess, ObjectUnref> process_;
    pid_t pid_ = 0;
    std::shared_ptr<bool> exited_ = std::make_shared<bool>(false);
};

bool holds(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->path().filename() == name)
            return true;
    return false;
}

TEST(StartupTest, AnUnusableCacheOrDataFolderIsReplacedForTheSessionWithOneWarning) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    struct Case {
        const char* what;
        std::function<void(ProgramRun&)> spoil;
        const char* made_there; // a file the program makes in the replacement folder
    } cases[] = {
        {"XDG_CACHE_HOME is a plain file",
         [](ProgramRun& r) {
             fs::remove_all(r.cache);
             make_plain_file(r.cache);
         },
         "WebKitCache"},
        {"the cache folder is a plain file",
         [](ProgramRun& r) { make_plain_file(r.cache / "zelvane"); }, "WebKitCache"},
        {"XDG_DATA_HOME is a plain file",
         [](ProgramRun& r) {
             fs::remove_all(r.data);
             make_plain_file(r.data);
         },
         "history.sqlite"},
        {"the data folder is a plain file",
         [](ProgramRun& r) { make_plain_file(r.data / "zelvane"); }, "history.sqlite"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ProgramRun run("folders-" + std::to_string(++n));
        c.spoil(run);
        ASSERT_TRUE(run.start(server.url("/page_a.html"))) << c.what << "\n" << run.errors();
        auto warnings = run.error_lines_with("cannot be used");
        ASSERT_EQ(warnings.size(), 1u) << c.what << "\n" << run.errors();
        // The warning names the folder used instead: a private one in the temporary folder.
        const std::string& warning = warnings.front();
        fs::path replacement = warning.substr(warning.rfind(" in ") + 4);
        EXPECT_EQ(replacement.parent_path(), run.tmp) << warning;
        EXPECT_TRUE(fs::is_directory(replacement)) << warning;
        EXPECT_EQ(fs::status(replacement).permissions() &
                      (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << warning;
        EXPECT_TRUE(run_until([&] { return holds(replacement, c.made_there); }))
            << c.what << ": no " << c.made_there << " in " << replacement;
    }
}

// The copies of what the session loaded go with it: nobody would find them again.
TEST(StartupTest, TheFolderUsedInPlaceOfAnUnusableCacheFolderGoesAtExit) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    struct Case {
        const char* what;
        std::function<void(ProgramRun&)> spoil;
    } cases[] = {
        {"XDG_CACHE_HOME is a plain file",
         [](ProgramRun& r) {
             fs::remove_all(r.cache);
             make_plain_file(r.cache);
         }},
        {"the cache folder is a plain file",
         [](ProgramRun& r) { make_plain_file(r.cache / "zelvane"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run("cache-at-exit-" + std::to_string(++n));
        c.spoil(run);
        ASSERT_EQ(run.run_to_end({"--dump=images", server.url("/dump.html")}), 0) << run.errors();
        auto warnings = run.error_lines_with("cannot be used");
        ASSERT_EQ(warnings.size(), 1u) << run.errors();
        fs::path replacement = warnings.front().substr(warnings.front().rfind(" in ") + 4);
        ASSERT_EQ(replacement.parent_path(), run.tmp) << warnings.front();
        // The picture's copy was there while the program ran.
        EXPECT_NE(run.output().find("--local:" + replacement.string()), std::string::npos)
            << run.output();
        EXPECT_TRUE(run.wait_for_its_processes());
        EXPECT_FALSE(fs::exists(replacement)) << "left behind: " << replacement;
    }
}

TEST(StartupTest, OfflineAtStartWithAnUnusableCacheFolderSendsNothing) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    ProgramRun run("offline");
    make_plain_file(run.cache / "zelvane");
    fs::create_directories(run.config / "zelvane");
    std::ofstream(run.config / "zelvane" / "settings.ini") << "[General]\nOffline=true\n";
    ASSERT_TRUE(run.start(server.url("/page_a.html"))) << run.errors();
    run_for(500ms); // time for a request, which must not come
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
}

// zelvane --dump: one view of a page on standard output, nothing else there, and an exit status a
// script can trust.
TEST(DumpTest, EachViewOfAPageWithAFrameAFormAndImages) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    const std::string page = server.url("/dump.html");
    struct Case {
        const char* view;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"links",
         [&](const std::string& out) {
             EXPECT_EQ(out, server.url("/page_a.html") + "\nhttp://example.invalid/x\n" +
                                server.url("/page_c.html") + "\n");
         }},
        {"frames",
         [&](const std::string& out) { EXPECT_EQ(out, server.url("/page_b.html") + "\n"); }},
        {"fields",
         [&](const std::string& out) {
             EXPECT_EQ(out,
                       "Name :q ; ID : ; TagName :INPUT ; toString :[object HTMLInputElement] ; "
                       "innerText : ; innerHTML :\n"
                       "Name :go ; ID : ; TagName :INPUT ; toString :[object HTMLInputElement] ; "
                       "innerText : ; innerHTML :\n");
         }},
        {"objects",
         [&](const std::string& out) {
             EXPECT_EQ(out, "Form0: f\n  q = v\n    text\n    MaxLen=5\n  go = Go\n    submit\n");
         }},
        {"images",
         [&](const std::string& out) {
             std::istringstream in(out);
             std::vector<std::string> lines;
             for (std::string line; std::getline(in, line);)
                 lines.push_back(line);
             ASSERT_EQ(lines.size(), 4u) << out;
             for (int i : {0, 2}) {
                 EXPECT_EQ(lines[i], "--url  :" + server.url("/pixel.png"));
                 ASSERT_TRUE(lines[i + 1].starts_with("--local:")) << lines[i + 1];
                 // The copy holds the bytes the server sent, though the page was dumped as
                 // soon as it was complete.
                 std::string local = lines[i + 1].substr(8);
                 EXPECT_EQ(read_all(local), read_all(ZELVANE_FIXTURES_DIR "/pixel.png"));
             }
         }},
        {"source",
         [&](const std::string& out) {
             EXPECT_TRUE(out.starts_with("<!DOCTYPE html>")) << out;
             EXPECT_NE(out.find("<title>Dump</title></head>\r\n<body>"), std::string::npos) << out;
             EXPECT_EQ(out.find('\n'), out.find("\r\n") + 1) << "every line ends in CR LF";
         }},
        {"text",
         [&](const std::string& out) {
             EXPECT_NE(out.find("Žluťoučký kůň A X\n"), std::string::npos) << out;
         }},
        {"cookies", [&](const std::string& out) { EXPECT_EQ(out, "k=v\n"); }},
        {"events",
         [&](const std::string& out) {
             EXPECT_TRUE(out.ends_with("OnDocumentComplete " + page + "\n")) << out;
         }},
    };
    ProgramRun run("dump");
    for (const Case& c : cases) {
        ASSERT_EQ(run.run_to_end({std::string("--dump=") + c.view, page}), 0) << c.view << "\n"
                                                                              << run.errors();
        c.check(run.output());
        if (HasFailure())
            ADD_FAILURE() << "in the view " << c.view;
    }
}

TEST(DumpTest, WrongViewsAndPagesThatDoNotLoadFailWithNothingOnStandardOutput) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* said; // on standard error
    } cases[] = {
        {{"--dump=pictures", server.url("/dump.html")}, 2, "cannot dump the view 'pictures'"},
        {{"--dump=", server.url("/dump.html")},
         2,
         "--dump needs the name of a view; the views are links, frames,"},
        {{"--dump", "", server.url("/dump.html")}, 2, "--dump needs the name of a view"},
        {{"--dump=links"}, 2, "needs the address"},
        {{"--dump=links", server.url("/missing.html")}, 0, ""},
        {{"--dump=links", "http://127.0.0.1:" + std::to_string(closed_port()) + "/refused"},
         1,
         "could not be loaded"},
    };
    ProgramRun run("dump-failures");
    for (const Case& c : cases) {
        EXPECT_EQ(run.run_to_end(c.arguments), c.status) << c.arguments.back() << run.errors();
        EXPECT_EQ(run.output(), "") << c.arguments.back();
        EXPECT_NE(run.errors().find(c.said), std::string::npos) << run.errors();
    }
    EXPECT_EQ(run.run_to_end({"--help"}), 0);
    EXPECT_NE(run.output().find("--dump=VIEW URL"), std::string::npos);
}

// A page whose script spins for good: the dump says it does not answer, and its process ends
// with the program (the engine's own watch ended it ten seconds later, with an error of its own
// on standard error).
TEST(DumpTest, APageThatSpinsLeavesNoProcessBehind) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    server.route("/spins.html", [](const Request&) {
        return Response{.body =
                            "<!DOCTYPE html><body><a href=/a>a</a>"
                            "<script>onload = () => setTimeout(() => { for (;;) {} })</script>"};
    });
    ProgramRun run("spins");
    EXPECT_EQ(run.run_to_end({"--dump=links", server.url("/spins.html")}), 1) << run.errors();
    EXPECT_NE(run.errors().find("not answering"), std::string::npos) << run.errors();
    EXPECT_TRUE(run.wait_for_its_processes(5s));
    EXPECT_EQ(run.error_lines_with("didn't exit"), std::vector<std::string>{}) << run.errors();
}

// Many pages in one run: each after a header line that says whether it loaded, in the order
// given, from the command line or standard input; one that fails stops none of the others.
TEST(DumpTest, ManyPagesInOneRunEachAfterItsHeader) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/refused";
    const std::string expected =
        "==> " + server.url("/page_a.html") + " <== loaded\n" + server.url("/page_b.html") + "\n" +
        "==> " + refused + " <== failed: the page could not be loaded\n" + "==> " +
        server.url("/page_b.html") + " <== loaded\n" + server.url("/page_c.html") + "\n";
    ProgramRun run("dump-many");
    ASSERT_EQ(run.run_to_end({"--dump=links", server.url("/page_a.html"), refused,
                              server.url("/page_b.html")}),
              1)
        << run.errors();
    EXPECT_EQ(run.output(), expected);
    EXPECT_NE(run.errors().find(refused + ": the page could not be loaded"), std::string::npos)
        << run.errors();

    // The same addresses a line each on standard input, blank lines and spaces around them
    // ignored.
    run.input = run.root / "addresses.txt";
    std::ofstream(run.input) << server.url("/page_a.html") << "\n\n  " << refused << " \r\n"
                             << server.url("/page_b.html") << "\n";
    ASSERT_EQ(run.run_to_end({"--dump=links", "-"}), 1) << run.errors();
    EXPECT_EQ(run.output(), expected);

    // More pages than are loaded at once: a page loaded after another in the same window logs
    // only its own load.
    std::vector<std::string> arguments{"--dump=events"};
    for (int i = 0; i < 6; ++i)
        arguments.push_back(server.url("/page_a.html?") + std::to_string(i));
    arguments.push_back(server.url("/page_b.html"));
    ASSERT_EQ(run.run_to_end(arguments), 0) << run.errors();
    const std::string last = server.url("/page_b.html");
    EXPECT_TRUE(run.output().ends_with("==> " + last + " <== loaded\nOnBeforeNavigate2 " + last +
                                       "\nOnDownloadBegin\nOnNavigateComplete2 " + last +
                                       "\nOnDocumentComplete " + last + "\n"))
        << run.output();

    // One page alone gets a header too when it comes from standard input.
    std::ofstream(run.input) << server.url("/page_a.html") << "\n";
    ASSERT_EQ(run.run_to_end({"--dump=frames", "-"}), 0) << run.errors();
    EXPECT_EQ(run.output(), "==> " + server.url("/page_a.html") + " <== loaded\n");
}

// --format=json: one object a page and view and line, whatever the page's text holds.
TEST(DumpTest, JsonGivesOneObjectForEachPageAndView) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/refused";
    ProgramRun run("dump-json");
    ASSERT_EQ(run.run_to_end({"--format=json", "--dump=text", server.url("/dump.html"), refused}),
              1)
        << run.errors();
    std::istringstream out(run.output());
    std::vector<platform::Json> objects;
    for (std::string line; std::getline(out, line);)
        objects.push_back(platform::Json::parse(line));
    ASSERT_EQ(objects.size(), 2u) << run.output();
    EXPECT_EQ(objects[0]["url"].as_string(), server.url("/dump.html"));
    EXPECT_EQ(objects[0]["view"].as_string(), "text");
    EXPECT_EQ(objects[0]["status"].as_string(), "loaded");
    const auto& lines = objects[0]["lines"].as_array();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].as_string(), "Žluťoučký kůň A X");
    EXPECT_EQ(objects[1]["url"].as_string(), refused);
    EXPECT_EQ(objects[1]["status"].as_string(), "failed");
    EXPECT_EQ(objects[1]["error"].as_string(), "the page could not be loaded");
    EXPECT_TRUE(objects[1]["lines"].as_array().empty());

    // The source's lines without their CR LF; every view of --dump=all.
    ASSERT_EQ(run.run_to_end({"--dump=all", "--format", "json", server.url("/page_a.html")}), 0)
        << run.errors();
    std::istringstream all(run.output());
    std::vector<std::string> views;
    for (std::string line; std::getline(all, line);) {
        auto object = platform::Json::parse(line);
        views.push_back(object["view"].as_string());
        if (views.back() == "source") {
            EXPECT_EQ(object["lines"].as_array().back().as_string(), "</body></html>");
        }
    }
    EXPECT_EQ(views, (std::vector<std::string>{"links", "frames", "images", "fields", "objects",
                                               "source", "text", "cookies", "events"}));
}

// --dump=all: every view of the page, each after a line that names it.
TEST(DumpTest, AllViewsOfAPageEachAfterItsName) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    ProgramRun run("dump-all");
    ASSERT_EQ(run.run_to_end({"--dump=all", server.url("/page_a.html")}), 0) << run.errors();
    std::istringstream out(run.output());
    std::vector<std::string> headers;
    for (std::string line; std::getline(out, line);)
        if (line.starts_with("==> ") || line.starts_with("--> "))
            headers.push_back(line);
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "==> " + server.url("/page_a.html") + " <== loaded", "--> links",
                           "--> frames", "--> images", "--> fields", "--> objects", "--> source",
                           "--> text", "--> cookies", "--> events"}))
        << run.output();
    // The source ends without a line end; its view's end is still a line's end.
    EXPECT_NE(run.output().find("</body></html>\n--> text\n"), std::string::npos) << run.output();
    EXPECT_NE(run.output().find("--> links\n" + server.url("/page_b.html") + "\n--> frames\n"),
              std::string::npos)
        << run.output();

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--dump=links", "--format=xml", server.url("/page_a.html")},
          std::vector<std::string>{"--format=json", server.url("/page_a.html")}}) {
        EXPECT_EQ(run.run_to_end(wrong), 2) << wrong[1];
        EXPECT_EQ(run.output(), "");
    }
}

// A page named by its path, from the folder the program starts in or from the root, is that
// local file.
TEST(DumpTest, ALocalFileByItsPath) {
    ProgramRun run("local-file");
    run.cwd = run.root / "pages";
    fs::create_directories(run.cwd);
    std::ofstream(run.cwd / "plain.html")
        << "<!DOCTYPE html><title>Plain</title><body><a href=\"other.html\">other</a>";
    g_autofree char* folder = g_filename_to_uri(run.cwd.c_str(), nullptr, nullptr);
    const std::string here(folder);
    for (const std::string& path : {std::string("plain.html"), std::string("./plain.html"),
                                    (run.cwd / "plain.html").string()}) {
        ASSERT_EQ(run.run_to_end({"--dump=links", path}), 0) << path << "\n" << run.errors();
        EXPECT_EQ(run.output(), here + "/other.html\n") << path;
    }
    ASSERT_EQ(run.run_to_end({"--dump=events", "plain.html"}), 0) << run.errors();
    EXPECT_TRUE(run.output().ends_with("OnDocumentComplete " + here + "/plain.html\n"))
        << run.output();
}

// Without a display a dump starts an X server of its own: it gives the same lines, and the server
// goes with the dump, also one interrupted or killed while its page loads, and leaves nothing
// behind (its cookie's folder lies in the run's TMPDIR; a dump killed outright leaves that).
TEST(DumpTest, WithoutADisplayItsOwnServerGoesWithIt) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    server.route("/never.html", [](const Request&) {
        return Response{.body = "<p>late</p>", .delay = std::chrono::minutes(5)};
    });
    ProgramRun shown("dump-shown");
    ASSERT_EQ(shown.run_to_end({"--dump=all", server.url("/dump.html")}), 0) << shown.errors();
    ProgramRun run("dump-no-display");
    run.without_display = true;
    ASSERT_EQ(run.run_to_end({"--dump=all", server.url("/dump.html")}), 0) << run.errors();
    // The same lines, but for the cache copies' folder, in each run's HOME.
    std::string expected = shown.output();
    for (std::size_t at; (at = expected.find(shown.root.string())) != std::string::npos;)
        expected.replace(at, shown.root.string().size(), run.root.string());
    EXPECT_EQ(run.output(), expected);
    EXPECT_EQ(run.errors(), "");
    EXPECT_TRUE(run.wait_for_its_processes());
    EXPECT_TRUE(fs::is_empty(run.tmp));
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(run.begin({"--dump=links", server.url("/never.html")}));
        ASSERT_TRUE(run_until([&] { return server.request_count("/never.html") > 0; }, 30s));
        EXPECT_TRUE(run.end(signal));
        EXPECT_TRUE(run.wait_for_its_processes()) << "a process of the dump outlived it";
        // Only a kill leaves the cookie's folder.
        if (signal != SIGKILL) {
            EXPECT_TRUE(fs::is_empty(run.tmp));
        }
        fs::remove_all(run.tmp);
        fs::create_directories(run.tmp);
        server.clear_requests();
    }
}

// The processes that carry the run's HOME: the program's and the engine's.
std::vector<pid_t> processes_of(const ProgramRun& run) {
    const std::string home = "HOME=" + run.root.string();
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream environ(entry.path() / "environ");
        std::string status = read_all(entry.path() / "status");
        if (status.find("State:\tZ") != std::string::npos)
            continue;
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == home) {
                found.push_back(std::stoi(entry.path().filename().string()));
                break;
            }
    }
    return found;
}

// A page that spins takes no request of the engine's to end: the program's end ends its process
// (the engine's own watchdog would end it some 10 s later).
TEST(StartupTest, TheProcessOfAPageThatSpinsEndsWithTheProgram) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    server.route("/spin.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Spin</title><body>spin<script>onload = () "
                                "=> setTimeout(() => { while (true) {} }, 0)</script>"};
    });
    ProgramRun run("spin-at-exit");
    ASSERT_EQ(run.run_to_end(
                  {"--screenshot", (run.root / "shot.png").string(), server.url("/spin.html")}),
              0)
        << run.errors();
    EXPECT_TRUE(run_until([&] { return processes_of(run).empty(); }, 5s))
        << processes_of(run).size() << " processes outlived the program";
}

// The terminal shows what Zelvane means to say and nothing else: a dump that works writes
// nothing to standard error, whatever the engine's processes find missing around them.
TEST(DumpTest, NothingElseOnStandardError) {
    TestServer server(ZELVANE_FIXTURES_DIR);
    ProgramRun run("quiet");
    for (const char* view : {"links", "events"}) {
        ASSERT_EQ(run.run_to_end({std::string("--dump=") + view, server.url("/dump.html")}), 0)
            << view;
        EXPECT_EQ(run.errors(), "") << view;
    }
}

} // namespace
} // namespace testing_support
