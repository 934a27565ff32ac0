// Without a configured id nothing is counted or opened; with an id of a device that is not
// attached the real libusb enumeration runs and finds nothing.
#include "links/libusb_channel.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(LibusbEnumeration, FindsNothingUnlessConfigured) {
    const char *unconfigured[] = {nullptr, "", "not-an-id", "1234:abcd,"};
    for (const char *value : unconfigured) {
        ScopedEnv env("VANTOR_USB_IDS", value);
        const char *shown = value ? value : "(unset)";
        EXPECT_EQ(CountLibusbModules(), 0) << shown;
        EXPECT_EQ(OpenLibusbModule(0), nullptr) << shown;
    }
}

TEST(LibusbEnumeration, ConfiguredIdThatIsNotAttached) {
    // Vendor FFFF is reserved; no real device carries it.
    ScopedEnv env("VANTOR_USB_IDS", "ffff:fffe");
    EXPECT_EQ(CountLibusbModules(), 0);
    for (int index : {0, 1, -1, 1000})
        EXPECT_EQ(OpenLibusbModule(index), nullptr) << index;
}

} // namespace
} // namespace vantor
