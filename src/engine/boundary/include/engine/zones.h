#pragma once

#include <optional>
#include <string>

namespace platform {

// Security zones of addresses, the numbers the zone manager uses.
enum UrlZone : int {
    URLZONE_LOCAL_MACHINE = 0, // "My Computer": local files and our own start page
    URLZONE_INTRANET = 1,      // "Local intranet": dotless hosts, localhost, private addresses
    URLZONE_TRUSTED = 2,       // "Trusted sites": the TrustedSites setting
    URLZONE_INTERNET = 3,      // "Internet": everything else
    URLZONE_UNTRUSTED = 4,     // "Restricted sites": the RestrictedSites setting
};

// What the zone manager tells of a zone.
struct ZONEATTRIBUTES {
    std::string szDisplayName;
    std::string szDescription;
    std::string szIconPath; // module name, "#", resource number
};

// The zone of an address, judged by its real host (one URL parser, never by hand); nothing for
// an address that cannot be parsed or has no zone (an unknown scheme).
std::optional<int> MapUrlToZone(const std::string& url);

// Fills the attributes of a zone; false for an unknown zone number.
bool GetZoneAttributes(int zone, ZONEATTRIBUTES& attributes);

} // namespace platform
