/*
 * Builds a search address, escaping the words so that an & or # in them cannot end the q
 * parameter.
 */
#include "app/search_address.h"

#include <glib.h>

std::string SearchAddress(const std::string& host, const std::string& words) {
    g_autofree char* escaped = g_uri_escape_string(words.c_str(), nullptr, TRUE);
    return "http://" + host + "/search?ie=ISO-8859-1&hl=de&q=" + escaped;
}
