/*
 * Follows WebKit downloads from start to end and reports them to the Downloads singleton. The
 * first call of Downloads::instance hooks the web context; from then on started puts an Entry for
 * the download into a shared map, decide_destination reserves an empty file for it, received_data
 * counts its bytes, and failed or finished settles its state. finished then calls end, which drops
 * the entry and tells of the end. Handlers find their entry again by the download's pointer and do
 * nothing when it is gone.
 */
#include "engine/downloads.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/guarded.h"
#include "engine/offline_mode.h"
#include "engine/web_context.h"

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace platform {
namespace {

// Progress is told at each new percent, else at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// Names longer than this many bytes are cut (file systems take 255).
constexpr std::size_t kLongestName = 200;

// Double extensions that stay together when a number goes into a name.
constexpr std::string_view kDoubleExtensions[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};

// The reference in download keeps the WebKit object, and so the map's key, valid for as long as
// the entry exists.
struct Entry {
    GObjectPtr<WebKitDownload> download;
    Download state;
    std::chrono::steady_clock::time_point last_told{};
    std::optional<int> last_percent;
    bool reserved = false; // the file at state.path is ours
    // A later progress report, when one was held back.
    guint pending_report = 0;
};

std::map<WebKitDownload*, Entry>& entries() {
    static auto* all = new std::map<WebKitDownload*, Entry>(); // lives as long as the process
    return *all;
}

// The result stays valid until this download's own entry is erased: a std::map does not move its
// entries when others come or go.
Entry* entry_of(WebKitDownload* download) {
    auto it = entries().find(download);
    return it == entries().end() ? nullptr : &it->second;
}

void update_size(Entry& entry) {
    WebKitURIResponse* response = webkit_download_get_response(entry.download.get());
    guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    // A length of zero is taken as unknown and leaves size as it was.
    if (length > 0)
        entry.state.size = length;
}

// Splits a name into the part a number follows and its extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
    // Must come before the search for the last dot, which would split "a.tar.gz" into "a.tar" and
    // ".gz". Passing data() to a C function works because these views are whole literals, which
    // end in a zero byte.
    for (std::string_view ext : kDoubleExtensions) {
        if (name.size() > ext.size() &&
            g_ascii_strcasecmp(name.c_str() + name.size() - ext.size(), ext.data()) == 0)
            return {name.substr(0, name.size() - ext.size()),
                    name.substr(name.size() - ext.size())};
    }
    auto dot = name.rfind('.');
    // A leading dot starts a name, not an extension: ".profile" stays whole.
    if (dot == std::string::npos || dot == 0)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

} // namespace

std::optional<int> Download::percent() const {
    if (!size || *size == 0)
        return std::nullopt;
    // The bytes received can pass the announced size, so they are capped: 150 of 100 gives 100.
    // The division rounds down, so 1999 of 2000 is still 99.
    return static_cast<int>(std::min<std::uint64_t>(received, *size) * 100 / *size);
}

std::filesystem::path downloads_folder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder)
        return folder;
    return g_get_home_dir();
}

// Each step works on what the one before left: "../../.notes." becomes ".notes." and then "notes".
// A name with nothing left, such as "..", gives "download".
std::string safe_file_name(std::string_view suggested) {
    std::string name(suggested);
    // Only the last part of a path: a name never leads out of the folder.
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    // A zero byte among these would end the path early when it is passed on as a C string.
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    }
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        g_autofree char* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
        name = valid;
    }
    // Not hidden, and no "." or "..".
    name.erase(0, name.find_first_not_of(". "));
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    if (name.empty())
        return "download";
    if (name.size() > kLongestName) {
        auto [stem, ext] = split_extension(name);
        if (ext.size() > kLongestName / 2)
            ext.clear();
        stem.resize(kLongestName - ext.size());
        // Cut on a character's start, not inside it.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
            stem.pop_back();
        // The loop above stops at the lead byte of a multibyte character, which would be invalid
        // UTF-8 without the bytes that followed it. An ASCII end is kept.
        if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0)
            stem.pop_back();
        name = stem + ext;
    }
    return name;
}

// Creates the file instead of only choosing a name, so two downloads with the same name cannot
// pick the same path: with "a.tar.gz" taken, the next one gets "a (1).tar.gz".
std::filesystem::path reserve_download_file(const std::filesystem::path& folder,
                                            const std::string& name) {
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
        // Saved first, as building the message may change errno.
        int error = errno;
        throw Error("Cannot make the folder " + folder.string() + ": " + g_strerror(error));
    }
    auto [stem, ext] = split_extension(name);
    for (int n = 0; n < 10000; ++n) {
        std::string numbered = n == 0 ? name : stem;
        // The longest addition is " (9999)", seven bytes, so a name of 200 bytes grows to 207 at
        // most and stays under the 255 that file systems take.
        if (n > 0)
            numbered.append(" (").append(std::to_string(n)).append(")").append(ext);
        std::filesystem::path path = folder / numbered;
        // Exclusive: an existing file (or a link of any kind) is never opened.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // Only a taken name is worth another number; a missing permission or a full disk would
        // fail the same way again.
        if (errno != EEXIST) {
            int error = errno;
            throw Error("Cannot write in " + folder.string() + ": " + g_strerror(error));
        }
    }
    throw Error("Cannot find a free name for " + name + " in " + folder.string());
}

struct DownloadEvents {
    static void end(WebKitDownload* download) {
        auto it = entries().find(download);
        if (it == entries().end())
            return;
        // Taken out of the map before the end is told, so code called from Ended no longer sees
        // this download in running(). The moved entry still holds its reference to the download
        // until this function returns.
        Entry entry = std::move(it->second);
        entries().erase(it);
        // The timer carries the bare download pointer, so it must not outlive the entry.
        if (entry.pending_report)
            g_source_remove(entry.pending_report);
        guarded([&] { Downloads::instance().Ended(entry.state); });
    }

    static gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
        Entry* entry = entry_of(download);
        if (!entry)
            return FALSE;
        try {
            entry->state.path = reserve_download_file(downloads_folder(),
                                                      safe_file_name(suggested ? suggested : ""));
        } catch (const Error& e) {
            // Set before the cancel: failed leaves a state that is no longer Running alone, so
            // this message is not replaced by one about a cancellation. reserved is still false
            // here, so finished removes no file.
            entry->state.state = Download::State::Failed;
            entry->state.error = e.what();
            webkit_download_cancel(download);
            return TRUE;
        }
        entry->reserved = true;
        // Taken from the reserved path, since a number may have been added to the suggested name.
        entry->state.file_name = entry->state.path.filename().string();
        update_size(*entry);
        // The file is ours, made empty a moment ago: the engine writes over it.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, entry->state.path.c_str());
        guarded([&] { Downloads::instance().Started(entry->state); });
        return TRUE;
    }

    static void tell_progress(Entry& entry) {
        entry.last_percent = entry.state.percent();
        entry.last_told = std::chrono::steady_clock::now();
        guarded([&] { Downloads::instance().Progress(entry.state); });
    }

    static gboolean tell_held_progress(gpointer download) {
        if (Entry* entry = entry_of(static_cast<WebKitDownload*>(download))) {
            // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; a later
            // g_source_remove would otherwise be given the id of a dead source.
            entry->pending_report = 0;
            tell_progress(*entry);
        }
        return G_SOURCE_REMOVE;
    }

    static void received_data(WebKitDownload* download, guint64 length, gpointer) {
        Entry* entry = entry_of(download);
        if (!entry)
            return;
        entry->state.received += length;
        if (!entry->state.size)
            update_size(*entry);
        auto since = std::chrono::steady_clock::now() - entry->last_told;
        // With an unknown size both percents are empty and so equal, and time alone decides. The
        // first data of a download with a known size is told at once, because its percent differs
        // from the empty last_percent.
        if (entry->state.percent() != entry->last_percent || since >= kProgressInterval) {
            // The report made now covers what the held one would have told.
            if (entry->pending_report) {
                g_source_remove(entry->pending_report);
                entry->pending_report = 0;
            }
            tell_progress(*entry);
        } else if (!entry->pending_report) {
            // Held back, not dropped: the last bytes before a pause are told too.
            auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(kProgressInterval - since);
            // The cast drops a part of a millisecond, and adding one keeps the timer from firing
            // before the interval is over: 149.6 ms left becomes 149, then 150. At most one timer
            // waits per download, and it looks the entry up again by the download's pointer.
            entry->pending_report =
                g_timeout_add(static_cast<guint>(wait.count()) + 1, tell_held_progress, download);
        }
    }

    static void failed(WebKitDownload* download, GError* error, gpointer) {
        Entry* entry = entry_of(download);
        // The first cause stays: an offline refusal or a file that could not be made has already
        // set Failed before cancelling. The entry is kept here, since WebKit emits finished after
        // failed as well.
        if (!entry || entry->state.state != Download::State::Running)
            return;
        bool cancelled =
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        entry->state.state = cancelled ? Download::State::Cancelled : Download::State::Failed;
        entry->state.error = error ? error->message : "";
    }

    static void finished(WebKitDownload* download, gpointer) {
        Entry* entry = entry_of(download);
        if (!entry)
            return;
        if (entry->state.state == Download::State::Running) {
            entry->state.state = Download::State::Finished;
            // With no announced length, the bytes that came are the size, so percent gives 100
            // unless the file is empty.
            if (!entry->state.size)
                entry->state.size = entry->state.received;
        } else if (entry->reserved) {
            // Only the file this download made goes: never one that was there before.
            g_remove(entry->state.path.c_str());
        }
        end(download);
    }

    static void started(WebKitWebContext*, WebKitDownload* download, gpointer) {
        Entry entry;
        static unsigned next_id = 0;
        entry.download = GObjectPtr<WebKitDownload>::ref(download);
        entry.state.id = ++next_id;
        WebKitURIRequest* request = webkit_download_get_request(download);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        entry.state.address = uri ? uri : "";
        g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
        g_signal_connect(download, "received-data", G_CALLBACK(received_data), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(failed), nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(finished), nullptr);
        // Worked out before the move below, after which entry's address can no longer be relied
        // on.
        bool refused = is_offline() && needs_network(entry.state.address);
        // Stored before the cancel, so that failed and finished can find it and the end is told
        // for a refused download too.
        entries().emplace(download, std::move(entry));
        if (refused) {
            // Offline, nothing is fetched: the download ends before it chose a file.
            Entry* kept = entry_of(download);
            kept->state.state = Download::State::Failed;
            kept->state.error = "The program is offline";
            webkit_download_cancel(download);
        }
    }
};

Downloads& Downloads::instance() {
    // The signal is connected once, on the first call; downloads that began earlier are not
    // followed.
    static Downloads* downloads = [] {
        auto* made = new Downloads(); // lives as long as the process
        g_signal_connect(shared_web_context(), "download-started",
                         G_CALLBACK(DownloadEvents::started), nullptr);
        return made;
    }();
    return *downloads;
}

// Gives copies, ordered by download pointer and not by start; the ids rise with each start.
std::vector<Download> Downloads::running() const {
    std::vector<Download> list;
    for (const auto& [download, entry] : entries()) {
        if (entry.state.state == Download::State::Running)
            list.push_back(entry.state);
    }
    return list;
}

void Downloads::CancelAll() {
    // Collected first, with references: cancelling can lead to handlers that erase entries, which
    // would break a loop over the map. The states stay Running here, and failed sets Cancelled
    // when WebKit reports it.
    std::vector<GObjectPtr<WebKitDownload>> running;
    for (auto& [download, entry] : entries()) {
        if (entry.state.state != Download::State::Running)
            continue;
        running.push_back(entry.download);
        // Gone at once, not when the engine reports the end: the program may be quitting.
        if (entry.reserved)
            g_remove(entry.state.path.c_str());
    }
    for (const auto& download : running)
        webkit_download_cancel(download.get());
}

} // namespace platform
