// Reading the library's frame trace (VANTOR_TRACE): one line per frame sent or received, USB
// bulk transfer, UDisk transfer command, control step, noise, timeout or invalid header, as
// docs/frame-trace.md describes. The password bytes are written as "**". Plain C++, so that the
// parsing is apart from any window (and the trace file's fuzz target can use it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pb::trace {

enum class Direction { Sent, Received };

// What a trace line reports.
enum class LineKind { Frame, Bulk, Scsi, Control, Noise, Timeout, Invalid };

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
// The most bytes a line is taken with (the library writes at most 350).
constexpr size_t kMaxLineBytes = 65535;

// One line of the trace. A byte of -1 was masked in the trace ("**").
struct TracedFrame {
    std::int64_t micros = 0; // the time of day, microseconds since midnight
    Direction direction = Direction::Sent;
    std::string link; // serial, usb, udisk
    LineKind kind = LineKind::Frame;
    // Bulk, Scsi: bytes asked for and moved, the result and the attempt (1 = the first).
    // Control: asked is the announced length, attempt the flag. Noise: asked is the count of
    // bytes skipped. Timeout: asked is the time limit in ms.
    int asked = 0;
    int moved = 0;
    bool ok = true;
    int attempt = 0;
    std::vector<int> bytes;
    std::int64_t sequence = 0; // the line's place in the trace, given by the monitor's entries
};

// A trace line as a frame or event; nothing for a line that is not one.
std::optional<TracedFrame> ParseLine(const std::string &line);
// The trace line of a frame or event (the library's own line for it, without the newline).
std::string FormatLine(const TracedFrame &frame);
// "HH:MM:SS.uuuuuu".
std::string TimeText(std::int64_t micros);

// The parts of a frame: header EF 01, address (4), packet identifier (1), length (2), the
// payload (length - 2 bytes) and the checksum (2).
struct FrameParts {
    bool wellFormed = false;
    std::uint32_t address = 0;
    int packetId = 0;          // 01 command, 02 data, 07 answer, 08 last data packet
    int length = 0;            // the length field
    std::vector<int> payload;  // -1 = masked byte
    int checksum = -1;         // as carried; -1 when masked
    int expectedChecksum = -1; // the sum of identifier, length and payload; -1 when masked
    bool checksumGood() const { return checksum >= 0 && checksum == expectedChecksum; }
};
FrameParts Split(const TracedFrame &frame);

// The library function whose command carries this instruction code ("PSGetImage"), or an
// empty string for an unknown code.
std::string InstructionName(int code);
// Every instruction code with a name, in code order.
std::vector<int> NamedInstructions();

// The bytes as hexadecimal separated by blanks; masked bytes as "**".
std::string HexBytes(const std::vector<int> &bytes);

} // namespace pb::trace
