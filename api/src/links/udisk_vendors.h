// Which SCSI devices are UDisk modules: the vendor identifications listed in
// VANTOR_UDISK_VENDORS, compared with the vendor field of a device's INQUIRY data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// Parses a comma-separated list of vendor identifications. Each entry, with blanks around it
// removed, is 1 to 8 printable ASCII characters (the size of the INQUIRY vendor field).
// nullopt when the text is empty or any entry is empty or invalid: no list, no module, so no
// stray disk is ever sent a vendor command.
std::optional<std::vector<std::string>> ParseUdiskVendors(std::string_view text);

// The configured vendors, read from VANTOR_UDISK_VENDORS now; empty when unset or invalid.
std::vector<std::string> ConfiguredUdiskVendors();

// The vendor identification of standard INQUIRY data (bytes 8-15) without the blanks and NULs
// that pad it; nullopt when the data is shorter than 16 bytes, the peripheral qualifier says no
// unit is connected, or the field holds a byte that is not printable ASCII.
std::optional<std::string> InquiryVendor(const uint8_t *inquiry, size_t length);

// True when the INQUIRY data names one of the vendors exactly.
bool InquiryNamesVendor(const uint8_t *inquiry, size_t length,
                        const std::vector<std::string> &vendors);

} // namespace vantor
