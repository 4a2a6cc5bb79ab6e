// Security zones of addresses and the icons their records name.

#include "base/resource_icons.h"
#include "base/settings.h"
#include "engine/zones.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class Zones : public ::testing::Test {
protected:
    Zones() {
        auto dir = std::filesystem::path(g_get_user_config_dir()) / "zelvane";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "settings.ini") << "[General]\n"
                                               "TrustedSites=trusted.example; bank.test\n"
                                               "RestrictedSites=evil.test; Bücher.TEST; "
                                               "restricted.test.; xn--mnchen-3ya.test; "
                                               "::ffff:8.8.4.4\n";
        platform::reload_settings();
    }
    ~Zones() override {
        std::filesystem::remove(std::filesystem::path(g_get_user_config_dir()) / "zelvane" /
                                "settings.ini");
        platform::reload_settings();
    }
};

TEST_F(Zones, AddressesFallIntoTheirZones) {
    struct Case {
        const char* url;
        std::optional<int> zone;
    } cases[] = {
        {"file:///home/user/page.html", platform::URLZONE_LOCAL_MACHINE},
        {"zelvane://start/", platform::URLZONE_LOCAL_MACHINE},
        {"http://intranet/", platform::URLZONE_INTRANET},
        {"http://localhost:8080/x", platform::URLZONE_INTRANET},
        {"http://127.0.0.1:5000/", platform::URLZONE_INTRANET},
        {"http://192.168.1.20/", platform::URLZONE_INTRANET},
        {"http://10.1.2.3/", platform::URLZONE_INTRANET},
        {"http://[::1]/", platform::URLZONE_INTRANET},
        {"https://example.org/", platform::URLZONE_INTERNET},
        {"http://8.8.8.8/", platform::URLZONE_INTERNET},
        {"https://trusted.example/a", platform::URLZONE_TRUSTED},
        {"https://www.bank.test/", platform::URLZONE_TRUSTED},
        {"https://notbank.test/", platform::URLZONE_INTERNET},
        {"http://evil.test/", platform::URLZONE_UNTRUSTED},
        // The user name is not the host: this address is judged by evil.test.
        {"http://a@trusted.example@evil.test/", platform::URLZONE_UNTRUSTED},
        {"http://trusted.example@evil.test/", platform::URLZONE_UNTRUSTED},
        {"http://trusted.example.evil.test/", platform::URLZONE_UNTRUSTED},
        {"no address at all", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MapUrlToZone(c.url), c.zone) << c.url;
}

// A host and its entries are compared as every browser compares hosts: IDNA (a Unicode name and
// its punycode are one host), letter case and a trailing dot ignored, an IPv4-mapped IPv6 address
// judged as its IPv4 address.
TEST_F(Zones, HostsAreComparedAfterTheirNormalisation) {
    struct Case {
        const char* url;
        std::optional<int> zone;
    } cases[] = {
        {"http://evil.test./", platform::URLZONE_UNTRUSTED},
        {"http://www.EVIL.test./", platform::URLZONE_UNTRUSTED},
        {"http://restricted.test/", platform::URLZONE_UNTRUSTED},
        {"http://restricted.test./", platform::URLZONE_UNTRUSTED},
        // A Unicode entry against the engine's punycode address and against the Unicode form.
        {"http://xn--bcher-kva.test/", platform::URLZONE_UNTRUSTED},
        {"http://shop.xn--bcher-kva.test./", platform::URLZONE_UNTRUSTED},
        {"http://bücher.test/", platform::URLZONE_UNTRUSTED},
        {"http://BÜCHER.test/", platform::URLZONE_UNTRUSTED},
        // A punycode entry against a Unicode address.
        {"http://münchen.test/", platform::URLZONE_UNTRUSTED},
        {"http://xn--mnchen-3ya.test/", platform::URLZONE_UNTRUSTED},
        {"http://trusted.example./", platform::URLZONE_TRUSTED},
        {"http://xn--bcher-kva.example/", platform::URLZONE_INTERNET},
        {"http://localhost./", platform::URLZONE_INTRANET},
        {"http://intranet./", platform::URLZONE_INTRANET},
        {"http://LOCALHOST:8080/", platform::URLZONE_INTRANET},
        {"http://[::ffff:192.168.1.1]/", platform::URLZONE_INTRANET},
        {"http://[::ffff:c0a8:101]/", platform::URLZONE_INTRANET}, // as the engine writes it
        {"http://[::ffff:127.0.0.1]:8080/", platform::URLZONE_INTRANET},
        {"http://[::ffff:10.0.0.1]/", platform::URLZONE_INTRANET},
        {"http://[::ffff:8.8.8.8]/", platform::URLZONE_INTERNET},
        // An entry written as an IPv4-mapped address names the IPv4 address, in either form.
        {"http://8.8.4.4/", platform::URLZONE_UNTRUSTED},
        {"http://[::ffff:808:404]/", platform::URLZONE_UNTRUSTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MapUrlToZone(c.url), c.zone) << c.url;
}

TEST_F(Zones, EachZoneHasANameAndAnIcon) {
    const char* names[] = {"My Computer", "Local intranet", "Trusted sites", "Internet",
                           "Restricted sites"};
    for (int zone = 0; zone < 5; ++zone) {
        platform::ZONEATTRIBUTES attributes;
        ASSERT_TRUE(platform::GetZoneAttributes(zone, attributes));
        EXPECT_EQ(attributes.szDisplayName, names[zone]);
        platform::Icon icon;
        ASSERT_TRUE(platform::LoadIconFromResource(attributes.szIconPath, icon));
        ASSERT_TRUE(icon.HandleAllocated()) << attributes.szIconPath;
        EXPECT_EQ(icon.Handle->get_width(), 16);
        EXPECT_EQ(icon.Handle->get_height(), 16);
    }
    platform::ZONEATTRIBUTES none;
    EXPECT_FALSE(platform::GetZoneAttributes(5, none));
    EXPECT_FALSE(platform::GetZoneAttributes(-1, none));
}

} // namespace
