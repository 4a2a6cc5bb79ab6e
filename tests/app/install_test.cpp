// The program installed as a desktop program: `cmake --install` of this build into fresh folders,
// then what a desktop reads (the desktop entry, the icons), and the installed program run from
// there.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct Ran {
    bool exited_zero = false;
    std::string output; // standard output and error
};

// Runs the command to its end with DESTDIR set to destdir (or unset when empty).
Ran run(const std::vector<std::string>& command, const std::string& destdir = {}) {
    std::unique_ptr<GSubprocessLauncher, ObjectUnref> launcher(g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE)));
    if (destdir.empty())
        g_subprocess_launcher_unsetenv(launcher.get(), "DESTDIR");
    else
        g_subprocess_launcher_setenv(launcher.get(), "DESTDIR", destdir.c_str(), TRUE);
    std::vector<const char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    Ran ran;
    GError* error = nullptr;
    std::unique_ptr<GSubprocess, ObjectUnref> process(
        g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error));
    if (!process) {
        ran.output = error->message;
        g_error_free(error);
        return ran;
    }
    char* out = nullptr;
    if (g_subprocess_communicate_utf8(process.get(), nullptr, nullptr, &out, nullptr, &error)) {
        ran.exited_zero = g_subprocess_get_if_exited(process.get()) &&
                          g_subprocess_get_exit_status(process.get()) == 0;
    } else {
        ran.output = error->message;
        g_error_free(error);
    }
    if (out)
        ran.output += out;
    g_free(out);
    return ran;
}

// What the desktop entry says, read as GLib reads it for a desktop's menus and "open with".
struct DesktopEntry {
    bool loaded = false;
    std::vector<std::string> command; // Exec, split into words as a launch splits it
    std::string icon;
    std::vector<std::string> types;
    std::string categories;
};

DesktopEntry read_entry(const fs::path& file) {
    DesktopEntry entry;
    std::unique_ptr<GDesktopAppInfo, ObjectUnref> info(
        g_desktop_app_info_new_from_filename(file.c_str()));
    if (!info)
        return entry;
    entry.loaded = true;
    GAppInfo* app = G_APP_INFO(info.get());
    char** words = nullptr;
    if (g_shell_parse_argv(g_app_info_get_commandline(app), nullptr, &words, nullptr)) {
        for (char** word = words; *word; ++word)
            entry.command.emplace_back(*word);
        g_strfreev(words);
    }
    if (GIcon* icon = g_app_info_get_icon(app)) {
        char* name = g_icon_to_string(icon);
        entry.icon = name ? name : "";
        g_free(name);
    }
    for (const char* const* type = g_app_info_get_supported_types(app); type && *type; ++type)
        entry.types.emplace_back(*type);
    const char* categories = g_desktop_app_info_get_categories(info.get());
    entry.categories = categories ? categories : "";
    return entry;
}

TEST(InstallTest, InstallsWhereADesktopFindsItAndTheInstalledProgramRuns) {
    const fs::path root = fs::path(g_get_home_dir()) / "install";
    struct Case {
        const char* what;
        std::string prefix;  // given to `cmake --install --prefix`, or "" for the configured one
        std::string destdir; // DESTDIR, or ""
        fs::path installed;  // where the prefix's files land
        std::string program; // what the entry starts
    } cases[] = {
        {"a prefix of the user's, with a space in it", (root / "My Programs/zelvane").string(), "",
         root / "My Programs/zelvane", (root / "My Programs/zelvane/bin/zelvane").string()},
        {"a package's staging folder (DESTDIR) under the configured prefix", "",
         (root / "stage").string(), root / ("stage" ZELVANE_INSTALL_PREFIX),
         ZELVANE_INSTALL_PREFIX "/bin/zelvane"},
    };
    const char* wanted_types[] = {"text/html", "application/xhtml+xml", "x-scheme-handler/http",
                                  "x-scheme-handler/https"};
    const std::string validator = [] {
        char* found = g_find_program_in_path("desktop-file-validate");
        std::string path = found ? found : "";
        g_free(found);
        return path;
    }();
    for (const Case& c : cases) {
        std::vector<std::string> install{CMAKE_COMMAND, "--install", ZELVANE_BUILD_DIR};
        if (!c.prefix.empty())
            install.insert(install.end(), {"--prefix", c.prefix});
        Ran installed = run(install, c.destdir);
        ASSERT_TRUE(installed.exited_zero) << c.what << "\n" << installed.output;

        const fs::path program = c.installed / "bin/zelvane";
        const fs::path entry_file = c.installed / "share/applications/zelvane.desktop";
        for (const fs::path& file :
             {program, entry_file, c.installed / "share/icons/hicolor/scalable/apps/zelvane.svg",
              c.installed / "share/icons/hicolor/64x64/apps/zelvane.png",
              c.installed / ZELVANE_WEB_EXTENSIONS_INSTALL_DIR / "libzelvane-web-extension.so"})
            EXPECT_TRUE(fs::is_regular_file(file)) << c.what << ": missing " << file;
        EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none)
            << c.what;

        if (!validator.empty()) {
            Ran valid = run({validator, entry_file.string()});
            EXPECT_TRUE(valid.exited_zero) << c.what << "\n" << valid.output;
        }
        // GLib loads an entry only when its program exists: the staged one names a path that
        // exists once the package is installed.
        if (c.destdir.empty()) {
            DesktopEntry entry = read_entry(entry_file);
            ASSERT_TRUE(entry.loaded) << c.what;
            EXPECT_EQ(entry.command, (std::vector<std::string>{c.program, "%u"})) << c.what;
            EXPECT_EQ(entry.icon, "zelvane") << c.what;
            EXPECT_NE(entry.categories.find("WebBrowser"), std::string::npos) << c.what;
            for (const char* type : wanted_types)
                EXPECT_NE(std::find(entry.types.begin(), entry.types.end(), type),
                          entry.types.end())
                    << c.what << ": no " << type;
        }

        Ran version = run({program.string(), "--version"});
        EXPECT_TRUE(version.exited_zero) << c.what << "\n" << version.output;
        EXPECT_EQ(version.output, "Zelvane " ZELVANE_VERSION "\n") << c.what;
        if (!c.destdir.empty())
            continue;
        // Its window, layout and start page come from the program alone, not from the source or
        // build tree.
        const fs::path picture = root / "window.png";
        Ran shown = run({"timeout", "120", program.string(), "--screenshot", picture.string(),
                         "zelvane://start/"});
        ASSERT_TRUE(shown.exited_zero) << c.what << "\n" << shown.output;
        std::unique_ptr<GdkPixbuf, ObjectUnref> image(
            gdk_pixbuf_new_from_file(picture.c_str(), nullptr));
        ASSERT_TRUE(image) << c.what;
        EXPECT_GT(gdk_pixbuf_get_width(image.get()), 200) << c.what;
    }
}

} // namespace
