// Icons of our resources, named by a module and a number.

#include "base/resource_icons.h"

#include <gtest/gtest.h>

namespace {

TEST(IconPath, NamesAModuleAndANumber) {
    struct Case {
        const char* path;
        bool result;
        bool icon;
    } cases[] = {
        {"zelvane-zones#0004", true, true},  {"zelvane-zones#4", true, true},
        {"zelvane-zones#0016", true, false}, // the module has no icon 16
        {"zelvane-zones#", true, false},     {"zelvane-zones#x1", true, false},
        {"zelvane-zones", false, false},     {"", false, false},
        {"shell32.dll#0016", false, false},
    };
    for (const Case& c : cases) {
        platform::Icon icon;
        EXPECT_EQ(platform::LoadIconFromResource(c.path, icon), c.result) << c.path;
        EXPECT_EQ(icon.HandleAllocated(), c.icon) << c.path;
    }
}

} // namespace
