#include "app/main_window.h"

#include "app/status_bar_layout.h"

#include "engine/zones.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <string>

namespace {

// The font of the status bar's texts, in pixels.
double font_pixels(Gtk::Widget& panel) {
    const Pango::FontDescription font =
        panel.get_style_context()->get_font(panel.get_style_context()->get_state());
    const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
    if (font.get_size_is_absolute())
        return size;
    const double dpi = panel.get_screen() ? panel.get_screen()->get_resolution() : -1;
    return size * (dpi > 0 ? dpi : 96.0) / 72.0;
}

// The width a label needs to show the text whole: the text in the label's font, and the label's
// padding and border.
int text_width(Gtk::Label& panel, const std::string& text) {
    int width = 0;
    int height = 0;
    panel.create_pango_layout(text)->get_pixel_size(width, height);
    auto style = panel.get_style_context();
    const Gtk::Border padding = style->get_padding(style->get_state());
    const Gtk::Border border = style->get_border(style->get_state());
    return width + padding.get_left() + padding.get_right() + border.get_left() +
           border.get_right();
}

// The height a label needs for a line of text in its font, padding and border included.
int text_height(Gtk::Label& panel) {
    int width = 0;
    int height = 0;
    panel.create_pango_layout("Xg")->get_pixel_size(width, height);
    auto style = panel.get_style_context();
    const Gtk::Border padding = style->get_padding(style->get_state());
    const Gtk::Border border = style->get_border(style->get_state());
    return height + padding.get_top() + padding.get_bottom() + border.get_top() +
           border.get_bottom();
}

int longest_zone_name(Gtk::Label& panel) {
    int longest = 0;
    for (int zone = platform::URLZONE_LOCAL_MACHINE; zone <= platform::URLZONE_UNTRUSTED; ++zone) {
        platform::ZONEATTRIBUTES attributes;
        if (platform::GetZoneAttributes(zone, attributes))
            longest = std::max(longest, text_width(panel, attributes.szDisplayName));
    }
    return longest;
}

} // namespace

void TfrmMyBrowser::FormResize() {
    const double scale =
        StatusBarScale(font_pixels(*StatusPanel0), text_width(*StatusPanel0, "100 % loaded..."),
                       longest_zone_name(*StatusPanel4));
    // Laid out for this width: an allocation of the same width needs no second layout.
    laid_out_width_ = StatusBar1->get_allocated_width();
    // The same width in the same font (a style update that changed no font: one comes as the
    // window is first shown) leaves the panels where they are, and the window is not laid out
    // again for nothing.
    const std::pair<int, double> laying_out_for{laid_out_width_, scale};
    if (panels_laid_out_for_ == laying_out_for && ProgressBar1->get_parent() == StatusBar1)
        return;
    panels_laid_out_for_ = laying_out_for;
    StatusBarLayout layout = ComputeStatusBarLayout(laid_out_width_, scale);
    // The bar's height is its own (at least the layout's) or a line of text: never the height it
    // has now, which the panels' heights make and would make grow with every layout.
    int height = 0;
    int ignored = 0;
    StatusBar1->get_size_request(ignored, height);
    height = std::max({height, text_height(*StatusPanel0), 1});
    Gtk::Widget* panels[] = {StatusPanel0, StatusPanel1, nullptr, StatusPanel3, StatusPanel4};
    for (size_t i = 0; i < layout.widths.size(); ++i) {
        if (!panels[i])
            continue;
        const int margins = panels[i]->get_margin_top() + panels[i]->get_margin_bottom();
        panels[i]->set_size_request(std::max(layout.widths[i], 0), std::max(height - margins, 0));
        StatusBar1->move(*panels[i], layout.lefts[i], 0);
    }
    // The progress bar sits in panel 2, 5 pixels short of its right edge, at its own height in
    // the middle of the bar: a taller one draws its trough at its bottom.
    Gdk::Rectangle panel2(layout.lefts[2], 0, layout.widths[2], height);
    if (ProgressBar1->get_parent() != StatusBar1) {
        if (Gtk::Container* old_parent = ProgressBar1->get_parent())
            old_parent->remove(*ProgressBar1);
        StatusBar1->put(*ProgressBar1, panel2.get_x(), panel2.get_y());
        // From now on a new font lays the bar out again, as a resize does.
        StatusPanel0->signal_style_updated().connect([this] {
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TfrmMyBrowser::FormResize));
        });
    }
    ProgressBar1->set_size_request(panel2.get_width() - 5, -1);
    int minimum_height = 0;
    int bar_height = 0;
    ProgressBar1->get_preferred_height(minimum_height, bar_height);
    bar_height = std::min(bar_height, panel2.get_height());
    StatusBar1->move(*ProgressBar1, panel2.get_x(),
                     panel2.get_y() + (panel2.get_height() - bar_height) / 2);
    StatusBar1->queue_draw();
}

void TfrmMyBrowser::StatusBar1DrawPanel(int Panel, const Gdk::Rectangle& Rect,
                                        const Cairo::RefPtr<Cairo::Context>& Canvas) {
    if (Panel != 3)
        return;
    BrowserPtr browser = GetActiveBrowser();
    if (!browser)
        return; // the icon panel stays empty
    platform::Icon icon = GetZoneIcon(browser);
    if (!icon.HandleAllocated())
        return;
    StatusPanel3->get_style_context()->render_background(Canvas, Rect.get_x(), Rect.get_y(),
                                                         Rect.get_width(), Rect.get_height());
    Gdk::Cairo::set_source_pixbuf(Canvas, icon.Handle, Rect.get_x(), Rect.get_y());
    Canvas->paint();
}

platform::Icon TfrmMyBrowser::GetZoneIcon(const BrowserPtr& Browser) {
    platform::ZONEATTRIBUTES attributes;
    GetZoneInfo(Browser->LocationURL(), attributes);
    platform::Icon icon;
    // Asked while the icon is drawn: a label given its text again, the same text, would lay the
    // window out again after every drawing of the bar.
    if (platform::LoadIconFromResource(attributes.szIconPath, icon) &&
        StatusPanel4->get_text() != attributes.szDisplayName)
        StatusPanel4->set_text(attributes.szDisplayName);
    return icon;
}

void TfrmMyBrowser::GetZoneInfo(const std::string& URL, platform::ZONEATTRIBUTES& Attributes) {
    Attributes = platform::ZONEATTRIBUTES{};
    std::optional<int> zone = platform::MapUrlToZone(URL);
    if (!zone)
        return;
    platform::GetZoneAttributes(*zone, Attributes);
}
