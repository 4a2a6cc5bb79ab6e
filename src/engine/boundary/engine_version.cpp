/*
 * Cuts the number after the WebKit marker out of a fresh settings object's user agent, so no view
 * is needed; without the marker, the registry is told nothing.
 */
#include "engine_version.h"

#include "places/registry.h"

#include <webkit2/webkit2.h>

#include <string>

namespace platform {

void hand_down_engine_version() {
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    std::string agent = webkit_settings_get_user_agent(settings);
    const std::string marker = "AppleWebKit/";
    auto at = agent.find(marker);
    if (at == std::string::npos)
        return;
    at += marker.size();
    auto end = agent.find_first_not_of("0123456789.", at);
    SetEngineVersion(agent.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

} // namespace platform
