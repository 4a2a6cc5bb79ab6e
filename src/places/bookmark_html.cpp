#include "places/bookmark_html.h"

#include "base/ini_file.h"
#include "places/favorites_files.h"
#include "places/shell_links.h"

#include "base/errors.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unordered_map>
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
        // An entity is short: the ";" is looked for only that far, or a text of many "&" and no
        // ";" would be searched to its end from each of them.
        constexpr std::size_t kLongestEntity = 10;
        auto semicolon = text.substr(0, kLongestEntity + 1).find(';');
        std::string_view entity =
            semicolon == std::string_view::npos ? "" : text.substr(1, semicolon - 1);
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
    std::size_t begin; // at "<"
    std::size_t end;   // just after ">"
};

// The first tag at or after `from`. Each search starts where the last one ended, so reading a
// whole file this way looks at every byte once.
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
    tag.name.reserve(name_end);
    for (char c : inside.substr(0, name_end))
        tag.name += g_ascii_toupper(c);
    tag.attributes = inside.substr(name_end);
    tag.begin = open;
    tag.end = close + 1;
    return tag;
}

// Tags that start another entry or list: a heading or link title that is not closed ends there.
bool starts_something(const std::string& name) {
    for (const char* structural : {"DT", "DD", "DL", "/DL", "H1", "H3", "A", "HR"})
        if (name == structural)
            return true;
    return false;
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

// A name as the import's summary lists it: one line, not over-long.
std::string shortened(const std::string& name) {
    constexpr glong kLongest = 80;
    if (name.empty())
        return "(no title or address)";
    g_autofree char* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
    std::string text = valid;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    if (g_utf8_strlen(text.c_str(), -1) <= kLongest)
        return text;
    g_autofree char* cut = g_utf8_substring(text.c_str(), 0, kLongest - 1);
    return std::string(cut) + "\u2026";
}

// The address a favorite is saved with, which reads back from its file exactly: blanks around it
// dropped, bytes that are not UTF-8 (a file in another code page) percent-encoded. None when no
// usable address is left: nothing, a control character inside (a NUL or a line break would cut
// or split the file's line), or no URI.
std::optional<std::string> usable_address(std::string_view href) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    auto start = href.find_first_not_of(blanks);
    if (start == std::string_view::npos)
        return std::nullopt;
    href = href.substr(start, href.find_last_not_of(blanks) - start + 1);
    for (char c : href)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    std::string address;
    while (!href.empty()) {
        const char* end = nullptr;
        bool valid = g_utf8_validate(href.data(), static_cast<gssize>(href.size()), &end);
        auto length = static_cast<std::size_t>(end - href.data());
        address.append(href.substr(0, length));
        if (valid)
            break;
        char escaped[4];
        g_snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(href[length]));
        address += escaped;
        href.remove_prefix(length + 1);
    }
    // Escapes are taken as they are: "%E9" of a Latin-1 address is as usable as "%C3%A9".
    if (!g_uri_is_valid(address.c_str(),
                        static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED),
                        nullptr))
        return std::nullopt;
    return address;
}

// Writes the new internet shortcuts of one import. A name already taken gets a number, "name (2)",
// "name (3)", ...: creating the file claims its name, and the next number to try is kept per name,
// so that a thousand links of one title cost a thousand files, not half a million tries.
//
// Files are not synchronised to the disk one by one, which made an import of thousands of links
// take minutes: at the end the whole file system is synchronised once, in a thread of its own, so
// that the user does not wait for the disk.
class ShortcutWriter {
public:
    explicit ShortcutWriter(const std::filesystem::path& root) : root_(root) {}
    ~ShortcutWriter() {
        if (folder_fd_ >= 0)
            close(folder_fd_);
        if (written_ == 0)
            return;
        int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            std::thread([fd] {
                syncfs(fd);
                close(fd);
            }).detach();
    }
    ShortcutWriter(const ShortcutWriter&) = delete;
    ShortcutWriter& operator=(const ShortcutWriter&) = delete;

    // Throws Error when the file cannot be written.
    void write(const std::filesystem::path& folder, const std::string& name,
               const std::string& url) {
        // The format of WriteInternetShortcut; the address holds no line break (checked before).
        std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
        std::string base = FavoriteFileName(name);
        int directory = folder_fd(folder);
        int& number = next_number_[folder.string() + '/' + base];
        for (number = std::max(number, 1);; ++number) {
            std::string file =
                (number == 1 ? base : base + " (" + std::to_string(number) + ")") + ".url";
            int fd = openat(directory, file.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                fail(file, errno);
            bool written =
                ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            int error = errno;
            if (close(fd) != 0 && written) {
                written = false;
                error = errno;
            }
            if (!written) {
                unlinkat(directory, file.c_str(), 0);
                fail(file, error);
            }
            ++number;
            ++written_;
            return;
        }
    }

private:
    [[noreturn]] static void fail(const std::string& file, int error) {
        throw Error("Cannot save the favorite " + file + ": " + g_strerror(error));
    }
    // The folder the links go into, opened once for the run of links in it (one folder at a
    // time: a file of thousands of folders must not run out of file descriptors).
    int folder_fd(const std::filesystem::path& folder) {
        if (folder_fd_ >= 0 && folder == folder_)
            return folder_fd_;
        if (folder_fd_ >= 0)
            close(folder_fd_);
        folder_ = folder;
        folder_fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd_ < 0)
            throw Error("Cannot open the folder " + folder.string() + ": " + g_strerror(errno));
        return folder_fd_;
    }

    std::filesystem::path root_;
    std::filesystem::path folder_;
    int folder_fd_ = -1;
    std::unordered_map<std::string, int> next_number_;
    int written_ = 0;
};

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
    ShortcutWriter writer(favorites);
    std::vector<std::filesystem::path> folders{favorites};
    std::optional<std::filesystem::path> heading; // the folder the next <DL> opens
    int lists = 0;
    // The heading or link whose title is being read, and the text of that title so far.
    enum class Title { None, Heading, Link } reading = Title::None;
    std::string title;
    std::string url;

    auto skip = [&](const std::string& name, const std::string& reason) {
        ++result.skipped;
        if (result.skipped_entries.size() < BookmarkImport::kSkippedListed)
            result.skipped_entries.push_back({shortened(name), reason});
    };
    auto title_read = [&] {
        std::string text = plain_text(title);
        if (reading == Title::Heading) {
            heading = folders.back() / FavoriteFileName(text);
        } else if (reading == Title::Link) {
            std::optional<std::string> address = usable_address(url);
            if (!address) {
                skip(text.empty() ? url : text, "no usable address");
            } else {
                try {
                    writer.write(folders.back(), text.empty() ? *address : text, *address);
                    ++result.added;
                } catch (const std::exception& error) {
                    skip(text.empty() ? url : text, error.what());
                }
            }
        }
        reading = Title::None;
        title.clear();
    };

    std::size_t at = 0;
    while (auto tag = next_tag(html, at)) {
        if (reading != Title::None)
            title.append(html.substr(at, tag->begin - at));
        at = tag->end;
        if ((reading == Title::Link && tag->name == "/A") ||
            (reading == Title::Heading && tag->name == "/H3")) {
            title_read();
            continue;
        }
        if (reading != Title::None) {
            if (!starts_something(tag->name))
                continue; // markup inside the title
            title_read();
        }
        if (tag->name == "H3") {
            reading = Title::Heading;
        } else if (tag->name == "A") {
            reading = Title::Link;
            url = attribute(tag->attributes, "HREF").value_or("");
        } else if (tag->name == "DL") {
            // The first list is the file's own; each later one belongs to the heading before it.
            if (lists++ == 0 && !heading)
                continue;
            std::filesystem::path folder = heading.value_or(folders.back());
            heading.reset();
            std::error_code error;
            bool made = false;
            if (static_cast<int>(folders.size()) <= kDeepestFolder &&
                (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) ||
                 (made = std::filesystem::create_directory(folder, error)))) {
                folders.push_back(folder);
                result.folders += made ? 1 : 0;
            } else {
                folders.push_back(folders.back()); // its links go into the enclosing folder
            }
        } else if (tag->name == "/DL") {
            if (folders.size() > 1)
                folders.pop_back();
        }
    }
    if (reading != Title::None) {
        title.append(html.substr(at));
        title_read();
    }
    return result;
}

std::string ImportSummary(const BookmarkImport& result) {
    auto count_of = [](int count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    std::string text = "Imported " + count_of(result.added, "favorite", "favorites");
    if (result.folders > 0)
        text += " and " + count_of(result.folders, "new folder", "new folders");
    text += ".";
    if (result.skipped == 0)
        return text;
    text += "\nSkipped " + count_of(result.skipped, "entry", "entries") + ":";
    for (const auto& entry : result.skipped_entries)
        text += "\n    " + entry.name + " (" + entry.reason + ")";
    int unlisted = result.skipped - static_cast<int>(result.skipped_entries.size());
    if (unlisted > 0)
        text += "\n    and " + count_of(unlisted, "more", "more");
    return text;
}

} // namespace platform
