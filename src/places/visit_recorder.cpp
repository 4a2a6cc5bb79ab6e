/*
 * Keeps the state of one browser's current top-level load and passes its visit to the shared
 * history store. A finished page waits in completed_ until write_finished stores it and keeps its
 * number in visit_, so a new title goes to whichever of the two holds the page.
 */
#include "places/visit_recorder.h"

#include "base/user_message.h"
#include "places/history_store.h"

#include <glib.h>

namespace platform {
namespace {

// The destructor writes through here too, and an exception leaving a destructor would end the
// program.
template <typename Write> void write_history(Write&& write) {
    try {
        write();
    } catch (const HistoryError&) {
        // The store has told the user, once for the whole incident.
    } catch (const std::exception& error) {
        ReportProblemOnce(std::string("The history could not be saved: ") + error.what());
    }
}

} // namespace

bool VisitRecorder::is_recorded(const std::string& uri) {
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https") ||
                      g_str_equal(scheme, "file"));
}

VisitRecorder::~VisitRecorder() {
    write_finished();
}

void VisitRecorder::started() {
    write_finished();
    visit_ = 0;
    // The error page for a failed load is a load of its own, and no visit either.
    failed_ = error_page_next_;
    // Only one load is passed over: after failed(true), the first started leaves failed_ true and
    // the second sets it to false.
    error_page_next_ = false;
}

void VisitRecorder::failed(bool error_page) {
    failed_ = true;
    error_page_next_ = error_page;
}

void VisitRecorder::finished(const std::string& uri, const std::string& title) {
    if (failed_ || !is_recorded(uri))
        return;
    completed_ = Completed{uri, title, history_now()};
}

void VisitRecorder::write_finished() {
    if (!completed_)
        return;
    const Completed page = std::move(*completed_);
    // Emptied before the write, so a page whose write throws is not tried again.
    completed_.reset();
    write_history([&] { visit_ = history_store().AddVisit(page.uri, page.title, page.time); });
}

void VisitRecorder::title_changed(const std::string& title) {
    if (completed_) {
        completed_->title = title;
        return;
    }
    // Negative numbers are visits still waiting for a busy database, so only 0 is turned away.
    if (visit_ == 0)
        return;
    write_history([&] { history_store().SetTitle(visit_, title); });
}

} // namespace platform
