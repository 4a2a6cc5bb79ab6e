/*
 * Finds its way through a PDF with regular expressions on the raw bytes. For content it goes from
 * the first page to the object number of its contents, then to that object's dictionary and
 * stream, and inflates the bytes if they are compressed.
 */
#include "support/pdf.h"

#include "base/gobject_ptr.h"

#include <gio/gio.h>

#include <regex>

namespace testing_support {

std::pair<double, double> pdf_page_size(const std::string& pdf) {
    std::smatch match;
    const std::regex box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    if (!std::regex_search(pdf, match, box))
        return {0, 0};
    // The box lists two opposite corners, so [10 20 110 220] gives a width of 100 and a height of
    // 200.
    return {std::stod(match[3]) - std::stod(match[1]), std::stod(match[4]) - std::stod(match[2])};
}

std::string pdf_first_page_content(const std::string& pdf) {
    std::smatch page;
    // The \b keeps the page tree's /Type /Pages from matching.
    if (!std::regex_search(pdf, page,
                           std::regex(R"(/Type\s*/Page\b[\s\S]*?/Contents\s+(\d+)\s+0\s+R)")))
        return {};
    std::smatch object;
    const std::regex stream(page[1].str() + R"(\s+0\s+obj\s*<<([\s\S]*?)>>\s*stream\r?\n)");
    if (!std::regex_search(pdf, object, stream))
        return {};
    std::smatch length;
    const std::string dictionary = object[1].str();
    if (!std::regex_search(dictionary, length, std::regex(R"(/Length\s+(\d+))")))
        return {};
    // The declared length decides where the data ends, since compressed bytes can contain any
    // sequence. substr stops at the end of the file if the length runs past it.
    std::string bytes = pdf.substr(static_cast<size_t>(object.position(0) + object.length(0)),
                                   std::stoul(length[1]));
    if (dictionary.find("/FlateDecode") == std::string::npos)
        return bytes;
    platform::GObjectPtr<GZlibDecompressor> inflater(
        g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB));
    platform::GObjectPtr<GInputStream> compressed(g_memory_input_stream_new_from_data(
        bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
    platform::GObjectPtr<GInputStream> plain(
        g_converter_input_stream_new(compressed.get(), G_CONVERTER(inflater.get())));
    std::string content;
    char buffer[4096];
    gssize read = 0;
    // Zero means the end and a negative value an error, so a damaged stream yields what was
    // decoded before the damage.
    while ((read = g_input_stream_read(plain.get(), buffer, sizeof buffer, nullptr, nullptr)) > 0)
        content.append(buffer, static_cast<size_t>(read));
    return content;
}

} // namespace testing_support
