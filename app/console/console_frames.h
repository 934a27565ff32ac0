// Frames as the command console shows and edits them: hex text both ways, the frame of a typed
// command (as the library will build it, for the preview), and the length and checksum of a
// raw frame filled in on request.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pb::console {

// Hex bytes from text: pairs of hex digits, spaces, commas and "0x" prefixes allowed between
// bytes; nothing for an odd digit count or another character.
std::optional<QByteArray> HexBytes(const QString &text);
// "EF 01 FF ..." (upper case, one space between bytes).
QString HexText(const QByteArray &bytes);

// The command frame for address: EF 01, address, 01, length, instruction, parameters,
// checksum. Empty when the parameters do not fit one frame.
QByteArray CommandFrame(unsigned int address, int instruction, const QByteArray &params);

// The frame with its length field (bytes 7-8) and checksum (the last two bytes) set right for
// the bytes between; a frame shorter than header, address, identifier, length and a checksum
// comes back unchanged.
QByteArray WithLengthAndChecksum(const QByteArray &frame);
// True when the frame's length field and checksum agree with its bytes.
bool FrameIsWhole(const QByteArray &frame);
// The instruction byte of a command frame (identifier 01); nothing for any other frame.
std::optional<int> CommandInstruction(const QByteArray &frame);

} // namespace pb::console
