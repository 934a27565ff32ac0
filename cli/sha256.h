// SHA-256 of a byte string, for the firmware image a test plan names: the plan carries the
// image's expected digest, so a wrong or damaged file is refused before anything is burned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::vector<uint8_t> &bytes);

} // namespace cli
