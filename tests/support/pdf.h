#pragma once

#include <string>
#include <utility>

// What a printed PDF shows, read from its bytes: enough to tell a page's size and whether it
// draws text, without a PDF library.
namespace testing_support {

// The media box of the first page: width and height in points; {0, 0} when there is none.
std::pair<double, double> pdf_page_size(const std::string& pdf);

// The decoded content stream of the first page: what the page draws. Empty when the file has no
// such page.
std::string pdf_first_page_content(const std::string& pdf);

} // namespace testing_support
