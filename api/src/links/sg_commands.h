// Command descriptor blocks the UDisk link sends through SCSI generic.
#pragma once

#include <array>
#include <cstdint>

namespace vantor {

inline constexpr uint8_t kInquiryLength = 36;
inline constexpr uint8_t kUdiskOpcode = 0xEF; // in the vendor-specific opcode range C0h-FFh

enum class UdiskDirection : uint8_t { Write = 0x01, Read = 0x02 };

// Standard INQUIRY (12h) asking for `allocation` bytes.
std::array<uint8_t, 6> BuildInquiryCdb(uint8_t allocation);

// The vendor command that carries one frame or data block: opcode EFh, direction byte, the
// transfer length as 32 bits big-endian in bytes 2-5, bytes 6-9 zero.
std::array<uint8_t, 10> BuildUdiskTransferCdb(UdiskDirection direction, uint32_t length);

} // namespace vantor
