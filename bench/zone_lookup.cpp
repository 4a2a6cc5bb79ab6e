// How long one zone lookup takes as the status bar does it at every paint: map the page's
// address to its zone, read the zone's attributes, load its icon.

#include "base/resource_icons.h"
#include "engine/zones.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    const char* urls[] = {"https://www.example.org/some/page.html?q=1", "http://intranet/",
                          "file:///home/user/page.html", "http://192.168.1.1/",
                          "http://a@trusted.example@evil.test/"};
    std::vector<double> per_lookup_us;
    for (int round = 0; round < 25; ++round) {
        constexpr int kLookups = 20000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; ++i) {
            platform::ZONEATTRIBUTES attributes;
            if (auto zone = platform::MapUrlToZone(urls[i % 5]))
                platform::GetZoneAttributes(*zone, attributes);
            platform::Icon icon;
            platform::LoadIconFromResource(attributes.szIconPath, icon);
        }
        std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        per_lookup_us.push_back(spent.count() / kLookups);
    }
    std::sort(per_lookup_us.begin(), per_lookup_us.end());
    const double median = per_lookup_us[per_lookup_us.size() / 2];
    std::printf("zone lookup with icon: median %.2f us, max %.2f us per lookup (target < 50 us)\n",
                median, per_lookup_us.back());
    return median < 50 ? 0 : 1;
}
