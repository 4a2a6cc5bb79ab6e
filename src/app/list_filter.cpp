#include "app/list_filter.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string fold_case(std::string_view text) {
    if (is_ascii(text)) {
        std::string folded(text);
        std::transform(folded.begin(), folded.end(), folded.begin(), lower_ascii);
        return folded;
    }
    g_autofree char* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    return folded;
}

bool contains_ignoring_case(std::string_view line, const std::string& folded_needle) {
    if (folded_needle.empty())
        return true;
    // Most lines are addresses: compared in place, with nothing allocated.
    if (is_ascii(line) && is_ascii(folded_needle))
        return std::search(line.begin(), line.end(), folded_needle.begin(), folded_needle.end(),
                           [](char a, char b) { return lower_ascii(a) == b; }) != line.end();
    return fold_case(line).find(folded_needle) != std::string::npos;
}

ListFilter::ListFilter(Gtk::TreeView& view, Glib::RefPtr<Gtk::ListStore> store,
                       Gtk::SearchEntry& entry, Gtk::Label& count)
    : view_(view), store_(std::move(store)), entry_(entry), count_(count) {
    entry_.signal_changed().connect([this] { refilter(); });
    entry_.signal_stop_search().connect([this] { entry_.set_text(""); });
    attach();
}

ListFilter::~ListFilter() {
    detach();
}

unsigned ListFilter::detach() {
    view_.unset_model();
    filter_.reset();
    return ++fills_;
}

void ListFilter::attach() {
    // Without a text to keep, the view shows the store itself: a filter in between costs the
    // view twice as long to take 20,000 lines.
    if (needle_.empty()) {
        view_.set_model(store_);
    } else {
        filter_ = Gtk::TreeModelFilter::create(store_);
        gtk_tree_model_filter_set_visible_func(filter_->gobj(), &ListFilter::visible, this,
                                               nullptr);
        view_.set_model(filter_);
    }
    show_count();
}

// Asked once a line by each new filter: through the C interface, as 10,000 lines are asked per
// keystroke.
gboolean ListFilter::visible(GtkTreeModel* model, GtkTreeIter* row, gpointer data) {
    const auto& self = *static_cast<const ListFilter*>(data);
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(model, row, 0, &value);
    const char* line = g_value_get_string(&value);
    const bool kept = line && contains_ignoring_case(line, self.needle_);
    g_value_unset(&value);
    return kept;
}

void ListFilter::refilter() {
    needle_ = fold_case(entry_.get_text().raw());
    // Detached while a fill runs: the fill attaches when done.
    if (!view_.get_model())
        return;
    // A new filter rather than a refilter of this one: refiltering tells of each line that goes
    // or comes back, some 9 us a line (90 ms for 10,000 links), where a new filter only asks
    // each line once.
    view_.unset_model();
    filter_.reset();
    attach();
}

void ListFilter::show_count() {
    const auto all = store_->children().size();
    const auto shown = filter_ ? filter_->children().size() : all;
    count_.set_text(all == 0 ? "" : std::to_string(shown) + " of " + std::to_string(all));
}
