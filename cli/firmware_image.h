// The sizes of a firmware image: a serial burn always sends 65,792 bytes (a shorter image is
// padded with zero bytes), a USB or UDisk burn one block of at most 73,728.
#pragma once

#include <cstddef>

namespace cli {

constexpr size_t kSerialFirmwareBytes = 64 * 1024 + 256;
constexpr size_t kMaxFirmwareBytes = 73728;

} // namespace cli
