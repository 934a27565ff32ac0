/*
 * Covers the vendor list from its text form to the match against a device. The first tests parse
 * list text and read it from the environment, the later ones extract the vendor field from raw
 * INQUIRY bytes and compare it with a list. The Inquiry helper builds those bytes, so no device is
 * needed.
 */
#include "links/udisk_vendors.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace vantor {
namespace {

using Vendors = std::vector<std::string>;

TEST(UdiskVendors, ParsesValidLists) {
    // Blanks and tabs around a name are trimmed while a blank inside it stays, and a repeated name
    // is kept once.
    const std::pair<const char *, Vendors> cases[] = {
        {"ACME", {"ACME"}},
        {" ACME , Other\t", {"ACME", "Other"}},
        {"ACME,ACME", {"ACME"}},
        {"ACMEDISK", {"ACMEDISK"}}, // the full 8 characters of the field
        {"AC ME,x", {"AC ME", "x"}},
    };
    for (const auto &[text, vendors] : cases) {
        const auto parsed = ParseUdiskVendors(text);
        // ASSERT leaves the test here when parsing fails, because the next line dereferences the
        // optional.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, vendors) << text;
    }
}

TEST(UdiskVendors, RejectsInvalidListsWhole) {
    // One bad entry discards the whole list, including valid names beside it. ACMEDISKS is one
    // character over the field's 8. The byte \x84 ends its own literal because a hex escape would
    // otherwise swallow the following C as another digit.
    const char *cases[] = {"",
                           " ",
                           ",",
                           "ACME,",
                           ",ACME",
                           "ACME,,X",
                           "ACMEDISKS",
                           "AC\x01ME",
                           "\xC3\x84"
                           "CME",
                           "ACME, ,X"};
    for (const char *text : cases)
        EXPECT_FALSE(ParseUdiskVendors(text).has_value()) << '"' << text << '"';
}

TEST(UdiskVendors, ConfiguredVendorsDefaultToNone) {
    {
        ScopedEnv env("VANTOR_UDISK_VENDORS", nullptr);
        EXPECT_TRUE(ConfiguredUdiskVendors().empty());
    }
    {
        // The trailing comma makes the list malformed, which surfaces here as no vendors at all,
        // not as ACME alone.
        ScopedEnv env("VANTOR_UDISK_VENDORS", "ACME,");
        EXPECT_TRUE(ConfiguredUdiskVendors().empty());
    }
    {
        ScopedEnv env("VANTOR_UDISK_VENDORS", "ACME");
        EXPECT_EQ(ConfiguredUdiskVendors(), Vendors{"ACME"});
    }
}

// 36 bytes of standard INQUIRY data: byte 0 peripheral qualifier/type, vendor at 8, product at 16.
std::array<uint8_t, 36> Inquiry(uint8_t byte0, const char (&vendor)[9],
                                const char *product = "PRODUCT NAME    ") {
    std::array<uint8_t, 36> data{};
    data[0] = byte0;
    // Additional length: the bytes that follow byte 4, so 36 - 5 = 31.
    data[4] = 31;
    // The array parameter admits only 8-character literals plus their terminator, and just the 8
    // are copied. The product is a plain pointer, so its caller must supply at least 16 readable
    // bytes.
    std::memcpy(data.data() + 8, vendor, 8);
    std::memcpy(data.data() + 16, product, 16);
    return data;
}

TEST(UdiskVendors, ReadsTheVendorFieldOfInquiryData) {
    struct Case {
        const char *name;
        std::array<uint8_t, 36> data;
        size_t length;
        std::optional<std::string> vendor;
    };
    // The top three bits of byte 0 must be zero: 0x0E passes as another device type, but 0x20 and
    // 0x7F yield no vendor. The field ends at 8 + 8 = 16, hence 16 bytes suffice and 15 do not.
    const Case cases[] = {
        {"space padded", Inquiry(0x00, "ACME    "), 36, "ACME"},
        {"leading blanks", Inquiry(0x00, "  ACME  "), 36, "ACME"},
        {"nul padded", Inquiry(0x00, "ACME\0\0\0\0"), 36, "ACME"},
        {"full field", Inquiry(0x00, "ACMEDISK", "XYZ             "), 36, "ACMEDISK"},
        {"inner blank", Inquiry(0x00, "AC ME   "), 36, "AC ME"},
        {"disk device type", Inquiry(0x0E, "ACME    "), 36, "ACME"},
        {"exactly 16 bytes", Inquiry(0x00, "ACME    "), 16, "ACME"},
        {"15 bytes", Inquiry(0x00, "ACME    "), 15, std::nullopt},
        {"blank field", Inquiry(0x00, "        "), 36, std::nullopt},
        {"no unit connected", Inquiry(0x20, "ACME    "), 36, std::nullopt},
        {"no unit possible", Inquiry(0x7F, "ACME    "), 36, std::nullopt},
        {"control byte", Inquiry(0x00, "AC\x07ME   "), 36, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InquiryVendor(c.data.data(), c.length), c.vendor) << c.name;
    EXPECT_EQ(InquiryVendor(nullptr, 36), std::nullopt);
}

TEST(UdiskVendors, MatchesWholeVendorNamesOnly) {
    const auto data = Inquiry(0x00, "ACME    ");
    // The comparison is case-sensitive and covers the whole trimmed field. Since the product text
    // starts right after the padding, "ACME P" and "ACMEPROD" would expose a comparison that runs
    // on into it.
    const std::pair<Vendors, bool> cases[] = {
        {{"ACME"}, true},      {{"Other", "ACME"}, true}, {{"acme"}, false},
        {{"ACM"}, false},      {{"ACME P"}, false},       {{}, false},
        {{"ACMEPROD"}, false},
    };
    for (const auto &[vendors, match] : cases)
        EXPECT_EQ(InquiryNamesVendor(data.data(), data.size(), vendors), match)
            << (vendors.empty() ? "(none)" : vendors.back());
}

} // namespace
} // namespace vantor
