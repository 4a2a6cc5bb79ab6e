/*
 * Shows how downloads go in the status panel and the progress bar, and logs their start and end.
 * There is one panel and one bar, so with several downloads at once the latest report replaces the
 * others.
 */
#include "app/main_window.h"

#include <glib.h>

#include <algorithm>
#include <string>

namespace {

// The download's file as the user knows it, or its address before a file was chosen.
std::string name_of(const platform::Download& download) {
    return "\"" + (download.file_name.empty() ? download.address : download.file_name) + "\"";
}

std::string size_text(std::uint64_t bytes) {
    // The returned string is copied from the buffer before g_autofree releases it.
    g_autofree char* text = g_format_size(bytes);
    return text;
}

} // namespace

void TfrmMyBrowser::DownloadStarted(const platform::Download& download) {
    std::string line =
        "Downloading " + name_of(download) + " to " + download.path.parent_path().string();
    AddToEventLog(line);
    StatusPanel1->set_text(line);
    ProgressBar1->set_fraction(0);
}

void TfrmMyBrowser::DownloadProgress(const platform::Download& download) {
    std::string text = "Downloading " + name_of(download) + ": ";
    // The size is dereferenced below, so a percentage must come only with a known size. Without
    // one the bar stays as it was.
    if (auto percent = download.percent()) {
        // Only the bar is limited: 130 percent fills it to 1.0, while the text still says 130.
        ProgressBar1->set_fraction(std::clamp(*percent, 0, 100) / 100.0);
        text += std::to_string(*percent) + " % (" + size_text(download.received) + " of " +
                size_text(*download.size) + ")";
    } else {
        text += size_text(download.received);
    }
    StatusPanel1->set_text(text);
}

void TfrmMyBrowser::DownloadEnded(const platform::Download& download) {
    using State = platform::Download::State;
    std::string line;
    switch (download.state) {
    case State::Finished:
        line = "Download finished: " + name_of(download) + " (" + size_text(download.received) +
               ") in " + download.path.parent_path().string();
        break;
    case State::Cancelled:
        line = "Download cancelled: " + name_of(download);
        break;
    case State::Failed:
    // A download that ends while still marked as running is reported as failed.
    case State::Running:
        line = "Download failed: " + name_of(download) +
               (download.error.empty() ? "" : ": " + download.error);
        break;
    }
    AddToEventLog(line);
    StatusPanel1->set_text(line);
    // Empties the bar even if another download is running; that one's next progress report fills
    // it again.
    ProgressBar1->set_fraction(0);
}

void TfrmMyBrowser::CancelDownloads1Click() {
    platform::Downloads::instance().CancelAll();
}
