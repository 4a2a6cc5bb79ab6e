#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One file being downloaded, or done.
struct Download {
    enum class State { Running, Finished, Failed, Cancelled };

    unsigned id = 0;
    std::string address;
    // Where the file goes: its own name (never an existing file's) and its path.
    std::string file_name;
    std::filesystem::path path;
    std::uint64_t received = 0;
    // The whole size, when the server told it.
    std::optional<std::uint64_t> size;
    State state = State::Running;
    // Why it failed.
    std::string error;

    // How far it got, 0 to 100; none while the whole size is unknown.
    std::optional<int> percent() const;
};

// Every download of the program's web views. Each goes to the user's downloads folder under a
// name no file there has yet (the suggested name, else "name (1).ext", ...): a download never
// touches an existing file, and one that fails or is cancelled leaves nothing behind. Offline,
// none starts.
class Downloads {
public:
    static Downloads& instance();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Told once each: the file was chosen; it grew (at most a few times a second, and at each
    // new percent); it ended (finished, failed or cancelled).
    sigc::signal<void, const Download&> Started;
    sigc::signal<void, const Download&> Progress;
    sigc::signal<void, const Download&> Ended;

    std::vector<Download> running() const;
    // Cancels every running download and removes its partial file at once; each is told as
    // ended once the engine has stopped it.
    void CancelAll();

private:
    Downloads() = default;
    friend struct DownloadEvents;
};

// The folder downloads go to: the desktop's downloads folder (user-dirs.dirs), else the home
// folder.
std::filesystem::path downloads_folder();

// A file name of our own from a name the server or page suggested: no folders, no control
// characters, not hidden, not empty, not too long.
std::string safe_file_name(std::string_view suggested);

// Creates, empty and exclusively, the first free file "name", "name (1)", ... in the folder, and
// gives its path. Throws platform::Error when none can be made.
std::filesystem::path reserve_download_file(const std::filesystem::path& folder,
                                            const std::string& name);

} // namespace platform
