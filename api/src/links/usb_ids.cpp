/*
 * Selects the USB devices that count as modules and puts them in a repeatable order. The
 * configured text is split at commas into vendor:product pairs, and one malformed pair discards
 * the whole list, leaving no ids and so no modules. OrderedModules then filters the enumerated
 * devices by those ids and sorts what remains by where it is plugged in.
 */
#include "links/usb_ids.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace vantor {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes exactly four hex digits in either case, without a 0x prefix. "1a2B" builds up as 0x1,
// 0x1A, 0x1A2, 0x1A2B.
std::optional<uint16_t> ParseHex4(std::string_view text) {
    if (text.size() != 4)
        return std::nullopt;
    uint16_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

std::optional<UsbId> ParseEntry(std::string_view entry) {
    // Blanks are removed around the pair but not around the colon: " 12ab:34cd " is accepted,
    // while "12ab :34cd" fails because its vendor part has five characters.
    entry = TrimBlanks(entry);
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto vendor = ParseHex4(entry.substr(0, colon));
    const auto product = ParseHex4(entry.substr(colon + 1));
    if (!vendor || !product)
        return std::nullopt;
    return UsbId{*vendor, *product};
}

} // namespace

std::optional<std::vector<UsbId>> ParseUsbIds(std::string_view text) {
    if (TrimBlanks(text).empty())
        return std::nullopt;
    std::vector<UsbId> ids;
    while (true) {
        const size_t comma = text.find(',');
        const auto id = ParseEntry(text.substr(0, comma));
        if (!id)
            return std::nullopt;
        // A repeated id is dropped, and the first appearance keeps its place.
        if (!UsbIdListed(ids, *id))
            ids.push_back(*id);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

std::vector<UsbId> ConfiguredUsbIds() {
    const char *text = std::getenv("VANTOR_USB_IDS");
    if (text == nullptr)
        return {};
    return ParseUsbIds(text).value_or(std::vector<UsbId>{});
}

bool UsbIdListed(const std::vector<UsbId> &ids, UsbId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The result holds positions in `devices`, not copies, so it is valid only as long as that vector
// keeps its order. Listed devices on bus 2 and bus 1, enumerated in that order, give {1, 0}.
std::vector<size_t> OrderedModules(const std::vector<UsbDeviceSummary> &devices,
                                   const std::vector<UsbId> &ids) {
    std::vector<size_t> modules;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (UsbIdListed(ids, devices[i].id))
            modules.push_back(i);
    }
    // Bus is compared first and portPath breaks ties; the stable sort leaves devices equal in both
    // in enumeration order.
    std::stable_sort(modules.begin(), modules.end(), [&](size_t a, size_t b) {
        return std::tie(devices[a].bus, devices[a].portPath) <
               std::tie(devices[b].bus, devices[b].portPath);
    });
    return modules;
}

} // namespace vantor
