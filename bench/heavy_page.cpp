/*
 * Builds the markup of one large page and registers it, its pictures and its frames as routes on
 * two test servers. The markup and the routes meet only through the shared path helpers and the
 * shared counts, so a picture or frame added to one must be added to the other. Everything is
 * generated from an index, which gives the same bytes on each run. The returned addresses follow
 * the order of the elements in the markup.
 */
#include "heavy_page.h"

#include <glib.h>

#include <string>

namespace bench {
namespace {

using testing_support::Request;
using testing_support::Response;

std::string picture_path(int index) {
    return "/heavy/img/" + std::to_string(index) + ".png";
}

std::string frame_path(int index) {
    return "/heavy/frame/" + std::to_string(index) + ".html";
}

// One form's controls, of mixed types, cycling through the kinds as the form number grows.
std::string form_controls(int form) {
    // Unquoted attribute values keep each kind on one line.
    static const char* const kinds[] = {
        "<input type=text name=t{} value=\"text {}\">",
        "<input type=password name=p{} value=secret>",
        "<input type=checkbox name=c{} checked>",
        "<input type=radio name=r{} value=a><input type=radio name=r{} value=b checked>",
        "<select name=s{}><option value=1>One<option value=2 selected>Two<option>Three</select>",
        "<textarea name=a{}>Some text {}</textarea>",
        "<input type=hidden name=h{} value=\"hidden {}\">",
        "<input type=number name=n{} value={}>",
        "<input type=submit name=go{} value=Send>",
        "<button type=button name=b{}>Button {}</button>",
    };
    std::string html;
    const std::string number = std::to_string(form);
    // The form number shifts the starting kind: form 3 begins with the radio pair and ends with
    // the select. With ten controls and ten kinds, each form holds every kind once; changing
    // either count alone breaks that.
    for (int control = 0; control < kHeavyControlsPerForm; ++control) {
        std::string text = kinds[(control + form) % (sizeof kinds / sizeof *kinds)];
        // Some kinds hold the placeholder twice, hence the loop. It ends because the number put in
        // is digits only and can't form a new "{}".
        for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
            text.replace(at, 2, number);
        html += text;
    }
    return html;
}

} // namespace

std::string heavy_picture(int index) {
    static const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
                               "DwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    // Decoded once, on the first call, and then shared by all indexes.
    static const std::string pixel = [] {
        gsize size = 0;
        g_autofree guchar* bytes = g_base64_decode(kPng, &size);
        // The explicit size matters: PNG data contains zero bytes, at which a plain C string would
        // end. The string copies the bytes before g_autofree releases them.
        return std::string(reinterpret_cast<char*>(bytes), size);
    }();
    // Decoders stop at the image's end; what follows makes each file distinct.
    return pixel + "#" + std::to_string(index);
}

std::string heavy_page_html(const std::string& other_origin) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Heavy page"
                       "</title></head><body><h1>Heavy page</h1>\n";
    // Odd frames get an absolute address on the other origin, even ones a path relative to the
    // page's own: frame 2 is "/heavy/frame/2.html".
    for (int i = 0; i < kHeavyFrames; ++i)
        html += "<iframe name=\"frame" + std::to_string(i) +
                "\" width=\"120\" height=\"60\" src=\"" + (i % 2 ? other_origin : "") +
                frame_path(i) + "\"></iframe>\n";
    for (int i = 0; i < kHeavyImages; ++i)
        html += "<img src=\"" + picture_path(i) + "\" width=\"4\" height=\"4\" alt=\"" +
                std::to_string(i) + "\">";
    html += "\n";
    for (int i = 0; i < kHeavyForms; ++i)
        html += "<form name=\"form" + std::to_string(i) + "\" action=\"/heavy/send\">" +
                form_controls(i) + "</form>\n";
    for (int i = 0; i < kHeavyLinks; ++i)
        html += "<a href=\"/heavy/link/" + std::to_string(i) + ".html\">Link " + std::to_string(i) +
                "</a>\n";
    return html + "</body></html>\n";
}

HeavyPage serve_heavy_page(testing_support::TestServer& site, testing_support::TestServer& other,
                           bool keep_alive) {
    HeavyPage page;
    page.url = site.url("/heavy.html");
    std::string other_origin = other.url("");
    // Frame paths begin with "/" themselves, so keeping this one would give
    // "//heavy/frame/1.html".
    other_origin.pop_back(); // the trailing "/"
    std::string html = heavy_page_html(other_origin);
    // The handlers own copies of their bodies, since they run after this function's locals are
    // gone.
    site.route("/heavy.html", [html](const Request&) { return Response{.body = html}; });
    for (int i = 0; i < kHeavyImages; ++i) {
        std::string bytes = heavy_picture(i);
        site.route(picture_path(i), [bytes](const Request&) {
            return Response{.content_type = "image/png", .body = bytes};
        });
        page.images.push_back(site.url(picture_path(i)));
    }
    for (int i = 0; i < kHeavyFrames; ++i) {
        std::string frame = "<!DOCTYPE html><title>Frame " + std::to_string(i) +
                            "</title><p>Frame " + std::to_string(i) + "</p><form name=\"inner\">" +
                            form_controls(i) + "</form>";
        site.route(frame_path(i), [frame](const Request&) { return Response{.body = frame}; });
        other.route(frame_path(i), [frame, keep_alive](const Request&) {
            Response response{.body = frame};
            if (!keep_alive)
                response.headers.emplace_back("Connection", "close");
            return response;
        });
        // The same odd and even split as in the markup; the two must change together.
        page.frames.push_back((i % 2 ? other : site).url(frame_path(i)));
    }
    return page;
}

} // namespace bench
