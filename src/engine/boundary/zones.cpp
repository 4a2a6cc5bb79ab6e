/*
 * Sorts a URL into a numbered security zone and supplies the texts and icon that belong to a zone
 * number. MapUrlToZone looks at the scheme first; for a network scheme it brings the host to one
 * spelling with normalised_host and tests it against the restricted list, the trusted list and
 * then the rules for local names and addresses. The entries of both lists pass through the same
 * normalisation, so the two sides of a comparison are spelled alike. The first test that matches
 * decides, which makes the order of the tests part of the result.
 */
#include "engine/zones.h"

#include "base/gobject_ptr.h"
#include "base/settings.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string_view>

namespace platform {
namespace {

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is the IPv4 address it carries.
GObjectPtr<GInetAddress> unmapped(GObjectPtr<GInetAddress> address) {
    if (g_inet_address_get_family(address.get()) != G_SOCKET_FAMILY_IPV6)
        return address;
    const guint8* bytes = g_inet_address_to_bytes(address.get());
    static constexpr guint8 kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (!std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), bytes))
        return address;
    return GObjectPtr<GInetAddress>(
        g_inet_address_new_from_bytes(bytes + 12, G_SOCKET_FAMILY_IPV4));
}

// Gives null when the host is not a literal address, which callers take to mean that it is a name.
// The brackets of a URL's IPv6 host come off first ("[::1]" is parsed as "::1"), because GLib's
// parser is given the bare form.
GObjectPtr<GInetAddress> parse_address(std::string_view host) {
    std::string bare(host);
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(bare.c_str()));
    return address ? unmapped(std::move(address)) : address;
}

// A host as browsers compare hosts: an address in its one canonical form, a name in lower-case
// ASCII (IDNA) without the trailing dot of a fully qualified name.
std::string normalised_host(std::string_view host) {
    // Parsing and printing again removes differences of spelling: "0:0:0:0:0:0:0:1" and "[::1]"
    // both come out as "::1".
    if (GObjectPtr<GInetAddress> address = parse_address(host)) {
        g_autofree char* text = g_inet_address_to_string(address.get());
        return text;
    }
    std::string name(host);
    // The conversion gives null for a name it can't encode; the name then goes on as it was given.
    // A lone "." also stays, since the dot is dropped just from longer names.
    g_autofree char* ascii = g_hostname_to_ascii(name.c_str());
    if (ascii)
        name = ascii;
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return g_ascii_tolower(c); });
    return name;
}

bool host_matches(std::string_view host, std::string_view site) {
    if (site.empty() || site.size() > host.size())
        return false;
    if (host.substr(host.size() - site.size()) != site)
        return false;
    return host.size() == site.size() || host[host.size() - site.size() - 1] == '.';
}

// The host must come in normalised; the sites are normalised here, as they may be written in
// another form.
bool listed(std::string_view host, const std::vector<std::string>& sites) {
    return std::any_of(sites.begin(), sites.end(), [&](const std::string& site) {
        return host_matches(host, normalised_host(site));
    });
}

// Loopback, private-range and link-local addresses are the local network's.
bool is_local_network_address(std::string_view host) {
    GObjectPtr<GInetAddress> address = parse_address(host);
    if (!address)
        return false;
    // The last test takes a first byte of 0xFC or 0xFD, as the mask drops the lowest bit: fd12::1
    // is local (0xFD & 0xFE is 0xFC), while fe80::1 is left to the link-local test.
    return g_inet_address_get_is_loopback(address.get()) ||
           g_inet_address_get_is_site_local(address.get()) ||
           g_inet_address_get_is_link_local(address.get()) ||
           (g_inet_address_get_family(address.get()) == G_SOCKET_FAMILY_IPV6 &&
            (g_inet_address_to_bytes(address.get())[0] & 0xFE) == 0xFC);
}

struct ZoneRecord {
    const char* name;
    const char* description;
    const char* icon;
};

// The zone number is the index into this table, so the rows must stay in the order of the URLZONE
// numbers.
constexpr std::array<ZoneRecord, 5> kZones = {{
    {"My Computer", "Your computer", "zelvane-zones#0001"},
    {"Local intranet", "Sites on your local network", "zelvane-zones#0002"},
    {"Trusted sites", "Sites you trust not to harm your computer", "zelvane-zones#0003"},
    {"Internet", "Sites not placed in other zones", "zelvane-zones#0004"},
    {"Restricted sites", "Sites that could harm your computer", "zelvane-zones#0005"},
}};

} // namespace

std::optional<int> MapUrlToZone(const std::string& url) {
    // Relaxed parsing splits the user name from the host at the last "@", as the engine does.
    std::unique_ptr<GUri, UriDeleter> uri(
        g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr));
    if (!uri)
        return std::nullopt;
    std::string_view scheme = g_uri_get_scheme(uri.get());
    // GUri gives the scheme in lower case, so exact comparison is enough. These schemes are
    // settled before the host is asked for, because a URL such as about:blank has none.
    if (scheme == "file" || scheme == "zelvane" || scheme == "about")
        return URLZONE_LOCAL_MACHINE;
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ws" &&
        scheme != "wss")
        return std::nullopt;
    const char* raw_host = g_uri_get_host(uri.get());
    if (!raw_host || !*raw_host)
        return std::nullopt;
    const std::string host = normalised_host(raw_host);
    const Settings& s = settings();
    // A site in both lists is restricted. Both lists come before the local tests, so the user's
    // choice also overrides the zone of a dotless name or a private address.
    if (listed(host, s.restricted_sites))
        return URLZONE_UNTRUSTED;
    if (listed(host, s.trusted_sites))
        return URLZONE_TRUSTED;
    if (host.find('.') == std::string::npos && host.find(':') == std::string::npos)
        return URLZONE_INTRANET; // a dotless name, localhost among them (an IPv6 address has ":")
    if (is_local_network_address(host))
        return URLZONE_INTRANET;
    return URLZONE_INTERNET;
}

// A number outside the table gives false and leaves the attributes as they were. The test is made
// on the signed value, before the cast would turn -1 into a huge index.
bool GetZoneAttributes(int zone, ZONEATTRIBUTES& attributes) {
    if (zone < 0 || zone >= static_cast<int>(kZones.size()))
        return false;
    const ZoneRecord& record = kZones[static_cast<size_t>(zone)];
    attributes.szDisplayName = record.name;
    attributes.szDescription = record.description;
    attributes.szIconPath = record.icon;
    return true;
}

} // namespace platform
