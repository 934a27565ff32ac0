// The module's instruction codes, one name per instruction: the first payload byte of a
// command packet. Every command function sends its instruction by one of these names.
#pragma once

#include <cstdint>

namespace vantor::instruction {

constexpr uint8_t kGetImage = 0x01;
constexpr uint8_t kGenChar = 0x02;
constexpr uint8_t kMatch = 0x03;
constexpr uint8_t kSearch = 0x04;
constexpr uint8_t kRegModule = 0x05;
constexpr uint8_t kStoreChar = 0x06;
constexpr uint8_t kLoadChar = 0x07;
constexpr uint8_t kUpChar = 0x08;
constexpr uint8_t kDownChar = 0x09;
constexpr uint8_t kUpImage = 0x0A;
constexpr uint8_t kDownImage = 0x0B;
constexpr uint8_t kDelChar = 0x0C;
constexpr uint8_t kEmpty = 0x0D;
constexpr uint8_t kWriteReg = 0x0E;
constexpr uint8_t kReadParTable = 0x0F;
constexpr uint8_t kEnroll = 0x10;
constexpr uint8_t kIdentify = 0x11;
constexpr uint8_t kSetPwd = 0x12;
constexpr uint8_t kVfyPwd = 0x13;
constexpr uint8_t kGetRandomData = 0x14;
constexpr uint8_t kSetChipAddr = 0x15;
constexpr uint8_t kReadInfPage = 0x16;
constexpr uint8_t kPortControl = 0x17;
constexpr uint8_t kWriteInfo = 0x18; // one notepad page
constexpr uint8_t kReadInfo = 0x19;  // one notepad page
constexpr uint8_t kBurnCode = 0x1A;
constexpr uint8_t kHighSpeedSearch = 0x1B;
constexpr uint8_t kGenBinImage = 0x1C;
constexpr uint8_t kTemplateNum = 0x1D;
constexpr uint8_t kDoUserDefine = 0x1E;
constexpr uint8_t kReadIndexTable = 0x1F;
constexpr uint8_t kGetImageEnroll = 0x29;

} // namespace vantor::instruction
