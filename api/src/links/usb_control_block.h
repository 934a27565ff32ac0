// The 74-byte control block that announces every USB bulk transfer to the module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor {

inline constexpr size_t kUsbControlBlockSize = 74;
using UsbControlBlock = std::array<uint8_t, kUsbControlBlockSize>;

// flag 0: a command frame follows; any other value is sent as 1 (answer and data reads,
// template and image writes). The length travels as its low 16 bits, little-endian, so
// 73,728 is sent as 8192. Bytes 6-7 hold 2 and byte 8 holds 1; all others are 0.
UsbControlBlock BuildUsbControlBlock(int flag, uint32_t length);

} // namespace vantor
