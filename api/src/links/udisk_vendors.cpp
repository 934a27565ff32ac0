/*
 * Matches devices to the configured modules by vendor text. The configured list and the INQUIRY
 * field are both trimmed and checked for printable characters, so they can be compared as plain
 * strings. Parsing is all or nothing: one bad entry discards the list, and ConfiguredUdiskVendors
 * turns that into an empty vector that matches no device.
 */
#include "links/udisk_vendors.h"

#include <algorithm>
#include <cstdlib>

namespace vantor {

namespace {

constexpr size_t kVendorOffset = 8;
constexpr size_t kVendorSize = 8;

bool Printable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Returns a view into the caller's text, not a copy; text made up of padding alone gives an empty
// view.
std::string_view Trim(std::string_view text, std::string_view padding) {
    const size_t first = text.find_first_not_of(padding);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(padding);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> ParseVendor(std::string_view entry) {
    entry = Trim(entry, " \t");
    if (entry.empty() || entry.size() > kVendorSize)
        return std::nullopt;
    if (!std::all_of(entry.begin(), entry.end(), Printable))
        return std::nullopt;
    return std::string(entry);
}

} // namespace

// "ABC, DE,ABC" gives ABC and DE, in order of first appearance. A trailing comma leaves an empty
// last entry, which rejects the whole list.
std::optional<std::vector<std::string>> ParseUdiskVendors(std::string_view text) {
    if (Trim(text, " \t").empty())
        return std::nullopt;
    std::vector<std::string> vendors;
    while (true) {
        const size_t comma = text.find(',');
        auto vendor = ParseVendor(text.substr(0, comma));
        if (!vendor)
            return std::nullopt;
        if (std::find(vendors.begin(), vendors.end(), *vendor) == vendors.end())
            vendors.push_back(std::move(*vendor));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return vendors;
}

std::vector<std::string> ConfiguredUdiskVendors() {
    const char *text = std::getenv("VANTOR_UDISK_VENDORS");
    if (text == nullptr)
        return {};
    return ParseUdiskVendors(text).value_or(std::vector<std::string>{});
}

std::optional<std::string> InquiryVendor(const uint8_t *inquiry, size_t length) {
    if (inquiry == nullptr || length < kVendorOffset + kVendorSize)
        return std::nullopt;
    // The qualifier is the top three bits: 0x05 passes with qualifier 0, while 0x20 gives 1 and is
    // refused.
    if ((inquiry[0] >> 5) != 0) // peripheral qualifier: 0 means a unit is connected
        return std::nullopt;
    const std::string_view field(reinterpret_cast<const char *>(inquiry + kVendorOffset),
                                 kVendorSize);
    // The explicit length 2 keeps the NUL in the padding set; built from the bare literal, the
    // view would end before it.
    const std::string_view vendor = Trim(field, std::string_view(" \0", 2));
    if (vendor.empty() || !std::all_of(vendor.begin(), vendor.end(), Printable))
        return std::nullopt;
    return std::string(vendor);
}

bool InquiryNamesVendor(const uint8_t *inquiry, size_t length,
                        const std::vector<std::string> &vendors) {
    const auto vendor = InquiryVendor(inquiry, length);
    // Comparison is case-sensitive and covers the whole name, so a listed "ABC" does not match
    // "ABCD".
    return vendor && std::find(vendors.begin(), vendors.end(), *vendor) != vendors.end();
}

} // namespace vantor
