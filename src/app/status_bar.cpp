#include "main_window.h"

#include "status_bar_layout.h"

#include "platform/zones.h"

#include <gdkmm/general.h>

void TfrmMyBrowser::FormResize() {
    StatusBarLayout layout = ComputeStatusBarLayout(StatusBar1->get_allocated_width());
    const int height = std::max(StatusBar1->get_allocated_height(), 1);
    Gtk::Widget* panels[] = {StatusPanel0, StatusPanel1, nullptr, StatusPanel3, StatusPanel4};
    for (size_t i = 0; i < layout.widths.size(); ++i) {
        if (!panels[i])
            continue;
        panels[i]->set_size_request(std::max(layout.widths[i], 0), height);
        StatusBar1->move(*panels[i], layout.lefts[i], 0);
    }
    // The progress bar sits in panel 2, 5 pixels short of its right edge.
    Gdk::Rectangle panel2(layout.lefts[2], 0, layout.widths[2], height);
    if (ProgressBar1->get_parent() != StatusBar1) {
        if (Gtk::Container* old_parent = ProgressBar1->get_parent())
            old_parent->remove(*ProgressBar1);
        StatusBar1->put(*ProgressBar1, panel2.get_x(), panel2.get_y());
    }
    StatusBar1->move(*ProgressBar1, panel2.get_x(), panel2.get_y());
    ProgressBar1->set_size_request(panel2.get_width() - 5, panel2.get_height());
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
    if (platform::LoadIconFromResource(attributes.szIconPath, icon))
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
