// Instruction codes the module understands and the confirmation codes it answers with.
#pragma once

#include <cstdint>

namespace vmodule {

namespace op {
// The instruction is the first byte of a command's payload, with its parameters after it. The
// values run without a gap from 0x01 to 0x1F and then jump to 0x29, so code that walks or indexes
// them must allow for the hole.
constexpr uint8_t kGetImage = 0x01, kGenChar = 0x02, kMatch = 0x03, kSearch = 0x04,
                  kRegModule = 0x05, kStoreChar = 0x06, kLoadChar = 0x07, kUpChar = 0x08,
                  kDownChar = 0x09, kUpImage = 0x0A, kDownImage = 0x0B, kDelChar = 0x0C,
                  kEmpty = 0x0D, kWriteReg = 0x0E, kReadParTable = 0x0F, kEnroll = 0x10,
                  kIdentify = 0x11, kSetPwd = 0x12, kVfyPwd = 0x13, kGetRandom = 0x14,
                  kSetChipAddr = 0x15, kReadInfPage = 0x16, kPortControl = 0x17,
                  kWriteNotepad = 0x18, kReadNotepad = 0x19, kBurnCode = 0x1A,
                  kHighSpeedSearch = 0x1B, kGenBinImage = 0x1C, kTemplateNum = 0x1D,
                  kUserDefine = 0x1E, kReadIndexTable = 0x1F, kGetImageEnroll = 0x29;
} // namespace op

namespace code {
// The confirmation code is the first byte of an answer's payload, and 0 means success. The control
// command "fail" takes the instruction in hex but this code in decimal: "fail 04 9" names kSearch
// and kNotFound.
constexpr uint8_t kOk = 0, kBadPacket = 1, kNoFinger = 2, kCaptureFailed = 3, kNoMatch = 8,
                  kNotFound = 9, kMergeFailed = 10, kPageOutOfRange = 11, kEmptyPage = 12,
                  kUploadFailed = 13, kDeleteFailed = 16, kClearFailed = 17, kWrongPassword = 19,
                  kFlashError = 24, kBadRegister = 26, kBadRegisterValue = 27, kBadNotepadPage = 28,
                  kPortError = 29, kLibraryFull = 31, kBurnReady = 0xF0, kBurnPacketId = 0xF3,
                  kBurnPacketSize = 0xF4, kBurnCodeTooLong = 0xF5;
} // namespace code

} // namespace vmodule
