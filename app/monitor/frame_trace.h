// Reading the library's frame trace (VANTOR_TRACE): one line per frame sent or received,
// "HH:MM:SS.mmm > link HH HH ...", the password bytes written as "**". Plain C++, so that the
// parsing is apart from any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pb::trace {

enum class Direction { Sent, Received };

// One line of the trace. A byte of -1 was masked in the trace ("**").
struct TracedFrame {
    std::string time; // HH:MM:SS.mmm
    Direction direction = Direction::Sent;
    std::string link; // serial, usb, udisk
    std::vector<int> bytes;
};

// A trace line as a frame; nothing for a line that is not one.
std::optional<TracedFrame> ParseLine(const std::string &line);

// The parts of a frame: header EF 01, address (4), packet identifier (1), length (2), the
// payload (length - 2 bytes) and the checksum (2).
struct FrameParts {
    bool wellFormed = false;
    std::uint32_t address = 0;
    int packetId = 0;         // 01 command, 02 data, 07 answer, 08 last data packet
    std::vector<int> payload; // -1 = masked byte
};
FrameParts Split(const TracedFrame &frame);

// The library function whose command carries this instruction code ("PSGetImage"), or an
// empty string for an unknown code.
std::string InstructionName(int code);

// A frame as the monitor lists it: a command, an answer or a run of data packets folded into
// one entry per transfer.
struct MonitorEntry {
    enum class Kind { Command, Answer, Data, Other } kind = Kind::Other;
    std::string time; // of the first frame of the entry
    std::string link;
    Direction direction = Direction::Sent;
    std::uint32_t address = 0;
    int instruction = -1;        // Command
    std::string name;            // Command: the function's name
    std::vector<int> parameters; // Command: bytes after the code; Answer: bytes after the code
    int confirmation = -1;       // Answer
    int packets = 0;             // Data: packets so far
    int dataBytes = 0;           // Data: payload bytes so far
    bool finished = false;       // Data: the last packet (08) has been seen
    std::vector<int> rawBytes;   // Other: the frame as traced
};

// Turns frames into monitor entries as they arrive, folding data packets of one link, address
// and direction into the entry of their transfer.
class EntryBuilder {
  public:
    // Adds a frame: true when it started a new entry, false when it extended the last one.
    bool add(const TracedFrame &frame);
    const std::vector<MonitorEntry> &entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<MonitorEntry> entries_;
};

// The parameters as hexadecimal bytes separated by blanks; masked bytes as "**".
std::string HexBytes(const std::vector<int> &bytes);

} // namespace pb::trace
