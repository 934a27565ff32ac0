/*
 * Follows USB ids from list text, through the environment variable that supplies them, to choosing
 * and ordering matching devices. Devices are plain summaries built in the tests, so the results do
 * not depend on what is plugged in.
 */
#include "links/usb_ids.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

struct ValidIds {
    const char *text;
    std::vector<UsbId> ids;
};

TEST(UsbIds, ParsesValidLists) {
    // Hex digits may be in either case, and entries keep their written order. Only a repeat of the
    // full pair is dropped: 0483:5720 and 5720:0483 are two ids.
    const ValidIds cases[] = {
        {"1234:abcd", {{0x1234, 0xABCD}}},
        {"FFFF:0000", {{0xFFFF, 0x0000}}},
        {"0483:5720,1a2B:C3d4", {{0x0483, 0x5720}, {0x1A2B, 0xC3D4}}},
        {" 0483:5720 ,\t1a2b:c3d4 ", {{0x0483, 0x5720}, {0x1A2B, 0xC3D4}}},
        {"0483:5720,0483:5720", {{0x0483, 0x5720}}},
        {"0483:5720,5720:0483", {{0x0483, 0x5720}, {0x5720, 0x0483}}},
    };
    for (const auto &c : cases) {
        const auto ids = ParseUsbIds(c.text);
        ASSERT_TRUE(ids.has_value()) << c.text;
        EXPECT_EQ(*ids, c.ids) << c.text;
    }
}

TEST(UsbIds, RejectsMalformedListsWhole) {
    // Each half must be exactly four hex digits, so signs and a 0x prefix, which common number
    // parsers accept, are refused. Blanks may surround an entry but not its colon.
    const char *cases[] = {
        "",
        "  ",
        "1234",
        "1234:",
        ":abcd",
        "123:abcd",
        "12345:abcd",
        "1234:abc",
        "1234:abcde",
        "12g4:abcd",
        "1234:abcd,",
        ",1234:abcd",
        "1234:abcd,,0483:5720",
        "1234-abcd",
        "1234:ab:cd",
        "0x12:abcd",
        "+123:abcd",
        "-123:abcd",
        "1234 :abcd",
        "1234: abcd",
        "0483:5720,zz",
        "0483:5720;1234:abcd",
    };
    for (const char *text : cases)
        EXPECT_FALSE(ParseUsbIds(text).has_value()) << '"' << text << '"';
}

TEST(UsbIds, ConfiguredIdsComeFromTheEnvironmentAtEveryCall) {
    {
        ScopedEnv env("VANTOR_USB_IDS", nullptr);
        EXPECT_TRUE(ConfiguredUsbIds().empty());
    }
    {
        // The value changes between calls within one process, so a result cached from the unset
        // case above would fail here.
        ScopedEnv env("VANTOR_USB_IDS", "0483:5720");
        EXPECT_EQ(ConfiguredUsbIds(), (std::vector<UsbId>{{0x0483, 0x5720}}));
    }
    {
        // The valid first id is lost together with the bad second one.
        ScopedEnv env("VANTOR_USB_IDS", "0483:5720,oops");
        EXPECT_TRUE(ConfiguredUsbIds().empty());
    }
}

struct OrderCase {
    const char *name;
    std::vector<UsbDeviceSummary> devices;
    std::vector<size_t> expected;
};

TEST(UsbIds, OrdersListedDevicesByBusAndPortPath) {
    const std::vector<UsbId> ids = {{0x0483, 0x5720}, {0x1A2B, 0x0001}};
    const UsbId module{0x0483, 0x5720};
    const UsbId other{0x0483, 0x5721};
    const UsbId second{0x1A2B, 0x0001};
    // Expected values are indexes into the device list, not positions in the id list. In "bus
    // first" the buses are 3, 1, 2, giving 1, 2, 0. A path sorts before its extensions, so {1}
    // precedes {1, 3}, and ports compare as numbers: 9 comes before 10, unlike in text order.
    const OrderCase cases[] = {
        {"none listed", {{other, 1, {1}}, {{0x1A2B, 0x0002}, 1, {2}}}, {}},
        {"filters", {{other, 1, {1}}, {module, 1, {2}}, {other, 1, {3}}}, {1}},
        {"bus first", {{module, 3, {1}}, {second, 1, {4}}, {module, 2, {1}}}, {1, 2, 0}},
        {"port path", {{module, 1, {2, 1}}, {module, 1, {1, 3}}, {module, 1, {1}}}, {2, 1, 0}},
        {"numeric ports", {{module, 1, {10}}, {module, 1, {9}}}, {1, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderedModules(c.devices, ids), c.expected) << c.name;
}

} // namespace
} // namespace vantor
