#include "bookmark_html.h"

#include "favorites_files.h"
#include "ini_file.h"
#include "shell_links.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace platform {
namespace {

constexpr int kDeepestFolder = 32;

std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        auto amp = text.find('&');
        out += text.substr(0, amp);
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp);
        auto semicolon = text.find(';');
        std::string_view entity = semicolon == std::string_view::npos || semicolon > 10
                                      ? ""
                                      : text.substr(1, semicolon - 1);
        std::optional<gunichar> c;
        if (entity == "amp")
            c = '&';
        else if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "quot")
            c = '"';
        else if (entity == "apos")
            c = '\'';
        else if (entity == "nbsp")
            c = 0xA0;
        else if (entity.size() > 1 && entity.front() == '#') {
            std::string digits(entity.substr(1));
            bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
            char* end = nullptr;
            unsigned long value = std::strtoul(digits.c_str() + (hex ? 1 : 0), &end, hex ? 16 : 10);
            if (end && *end == '\0' && value > 0 &&
                g_unichar_validate(static_cast<gunichar>(value)))
                c = static_cast<gunichar>(value);
        }
        if (!c) {
            out += '&';
            text.remove_prefix(1);
            continue;
        }
        char buffer[6];
        out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(*c, buffer)));
        text.remove_prefix(semicolon + 1);
    }
    return out;
}

// Text between tags, without inner tags, blanks collapsed.
std::string plain_text(std::string_view markup) {
    std::string text;
    bool in_tag = false;
    for (char c : markup) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            text += c;
    }
    std::string collapsed;
    for (char c : unescape(text)) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank && (collapsed.empty() || collapsed.back() == ' '))
            continue;
        collapsed += blank ? ' ' : c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

struct Tag {
    std::string name; // upper case, "/" in front for a closing tag
    std::string_view attributes;
    std::size_t end; // just after ">"
};

std::optional<Tag> next_tag(std::string_view html, std::size_t from) {
    auto open = html.find('<', from);
    if (open == std::string_view::npos)
        return std::nullopt;
    auto close = html.find('>', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view inside = html.substr(open + 1, close - open - 1);
    std::size_t name_end = 0;
    while (name_end < inside.size() && inside[name_end] != ' ' && inside[name_end] != '\t' &&
           inside[name_end] != '\n' && inside[name_end] != '\r')
        ++name_end;
    Tag tag;
    g_autofree char* upper = g_ascii_strup(std::string(inside.substr(0, name_end)).c_str(), -1);
    tag.name = upper;
    tag.attributes = inside.substr(name_end);
    tag.end = close + 1;
    return tag;
}

// The value of an attribute (quoted with " or ', or bare), unescaped.
std::optional<std::string> attribute(std::string_view attributes, std::string_view wanted) {
    std::size_t at = 0;
    while (at < attributes.size()) {
        while (at < attributes.size() && g_ascii_isspace(attributes[at]))
            ++at;
        std::size_t name_start = at;
        while (at < attributes.size() && attributes[at] != '=' && !g_ascii_isspace(attributes[at]))
            ++at;
        std::string_view name = attributes.substr(name_start, at - name_start);
        if (at >= attributes.size() || attributes[at] != '=') {
            ++at;
            continue;
        }
        ++at;
        std::string_view value;
        if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
            char quote = attributes[at++];
            auto end = attributes.find(quote, at);
            value = attributes.substr(at, end == std::string_view::npos ? std::string_view::npos
                                                                        : end - at);
            at = end == std::string_view::npos ? attributes.size() : end + 1;
        } else {
            std::size_t start = at;
            while (at < attributes.size() && !g_ascii_isspace(attributes[at]))
                ++at;
            value = attributes.substr(start, at - start);
        }
        if (name.size() == wanted.size() &&
            g_ascii_strncasecmp(name.data(), wanted.data(), name.size()) == 0)
            return unescape(value);
    }
    return std::nullopt;
}

bool usable_address(const std::string& url) {
    return !url.empty() && url.find_first_of("\r\n") == std::string::npos &&
           g_uri_is_valid(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
}

// A name not yet taken in the folder: "name", then "name (2)", "name (3)", ...
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& name,
                                const std::string& extension) {
    std::string base = FavoriteFileName(name);
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        std::filesystem::path path = folder / (candidate + extension);
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
            return path;
    }
}

std::optional<std::string> link_address(const std::filesystem::path& item) {
    std::string name = item.filename().string();
    if (name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".url") == 0) {
        std::string url = IniFile::Load(item.string()).ReadString("InternetShortcut", "URL");
        return url.empty() ? std::nullopt : std::optional<std::string>(url);
    }
    auto link = CreateShellLink();
    if (!link->Load(item.string()) || !link->Resolve(0))
        return std::nullopt;
    std::optional<std::string> target = link->GetPath();
    if (target && !target->empty() && target->front() == '/') {
        g_autofree char* uri = g_filename_to_uri(target->c_str(), nullptr, nullptr);
        return uri ? std::optional<std::string>(uri) : std::nullopt;
    }
    return target;
}

void export_folder(const std::filesystem::path& folder, int depth, const std::string& indent,
                   BookmarkExport& out) {
    FavoritesListing listing = ListFavorites(folder);
    for (const auto& sub : listing.folders) {
        if (depth >= kDeepestFolder)
            break;
        out.html += indent + "<DT><H3>" + escape(FavoriteDisplayName(sub)) + "</H3>\n";
        out.html += indent + "<DL><p>\n";
        export_folder(sub, depth + 1, indent + "    ", out);
        out.html += indent + "</DL><p>\n";
    }
    for (const auto& link : listing.favorites) {
        std::optional<std::string> url = link_address(link);
        if (!url)
            continue;
        out.html += indent + "<DT><A HREF=\"" + escape(*url) + "\">" +
                    escape(FavoriteDisplayName(link)) + "</A>\n";
        ++out.links;
    }
}

} // namespace

BookmarkExport ExportBookmarks(const std::filesystem::path& favorites) {
    BookmarkExport out;
    out.html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
               "<!-- This is an automatically generated file.\n"
               "     It will be read and overwritten.\n"
               "     DO NOT EDIT! -->\n"
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
               "<TITLE>Bookmarks</TITLE>\n"
               "<H1>Bookmarks</H1>\n"
               "<DL><p>\n";
    export_folder(favorites, 0, "    ", out);
    out.html += "</DL><p>\n";
    return out;
}

BookmarkImport ImportBookmarks(std::string_view html, const std::filesystem::path& favorites) {
    BookmarkImport result;
    std::vector<std::filesystem::path> folders{favorites};
    std::optional<std::filesystem::path> heading; // the folder the next <DL> opens
    int lists = 0;
    std::size_t at = 0;
    while (auto tag = next_tag(html, at)) {
        at = tag->end;
        if (tag->name == "H3") {
            auto close = html.find("</", at);
            std::string name = plain_text(html.substr(
                at, close == std::string_view::npos ? std::string_view::npos : close - at));
            heading = folders.back() / FavoriteFileName(name);
        } else if (tag->name == "DL") {
            // The first list is the file's own; each later one belongs to the heading before it.
            if (lists++ == 0 && !heading)
                continue;
            std::filesystem::path folder = heading.value_or(folders.back());
            heading.reset();
            std::error_code error;
            if (static_cast<int>(folders.size()) <= kDeepestFolder &&
                (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) ||
                 std::filesystem::create_directory(folder, error)))
                folders.push_back(folder);
            else
                folders.push_back(folders.back()); // its links go into the enclosing folder
        } else if (tag->name == "/DL") {
            if (folders.size() > 1)
                folders.pop_back();
        } else if (tag->name == "A") {
            auto close = html.find("</A", at);
            if (close == std::string_view::npos)
                close = html.find("</a", at);
            std::string title = plain_text(html.substr(
                at, close == std::string_view::npos ? std::string_view::npos : close - at));
            std::string url = attribute(tag->attributes, "HREF").value_or("");
            if (!usable_address(url)) {
                ++result.skipped;
                continue;
            }
            try {
                std::filesystem::path file =
                    free_name(folders.back(), title.empty() ? url : title, ".url");
                if (WriteInternetShortcut(file, url, false) == WriteResult::Written)
                    ++result.added;
                else
                    ++result.skipped;
            } catch (const std::exception&) {
                ++result.skipped;
            }
        }
    }
    return result;
}

} // namespace platform
