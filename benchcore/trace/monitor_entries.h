// The frame monitor's entries: the traced lines turned into one entry per command, answer, data
// transfer, bulk transfer or event, with the timing an analyser shows (time since the line
// before, round trip of a command, data rate) and the marks of what went wrong (an error code,
// a bad checksum, a retried or failed transfer, a timeout, noise, a stream abandoned part-way).
// Plain C++, apart from any window.
#pragma once

#include "trace/frame_trace.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace pb::trace {

struct MonitorEntry {
    enum class Kind { Command, Answer, Data, Transfer, Noise, Timeout, Invalid, Other };
    Kind kind = Kind::Other;
    std::int64_t micros = 0;         // of the first line of the entry
    std::int64_t lastMicros = 0;     // of its last line
    std::int64_t sincePrevious = -1; // microseconds since the line before it; -1 for the first
    std::string link;
    Direction direction = Direction::Sent;
    std::uint32_t address = 0;
    // Command: its code; Answer, Data, Timeout: the code of the command they follow (-1: none).
    int instruction = -1;
    std::string name;               // Command: the function's name
    std::vector<int> parameters;    // Command: bytes after the code; Answer: bytes after the code
    int confirmation = -1;          // Answer; Command: its answer's code once it has come
    std::int64_t roundTrip = -1;    // Answer, and its Command: microseconds from command to answer
    int packets = 0;                // Data: packets so far
    int dataBytes = 0;              // Data: payload bytes so far; Transfer: bytes moved
    bool finished = false;          // Data: the last packet (08) has been seen
    bool abandoned = false;         // Data: something else came before the last packet
    bool checksumBad = false;       // a frame of the entry carries a wrong checksum
    bool retried = false;           // Transfer: taken again after a failed attempt
    bool failed = false;            // Transfer or its control step failed
    bool timedOut = false;          // Command: no answer came within the limit
    std::vector<TracedFrame> lines; // the traced lines of the entry, in order
    std::vector<int> rawBytes;      // Other: the frame as traced

    bool isError() const;
};

// Data bytes per second of a data entry on serial, from its first to its last packet; 0 when
// it has fewer than two packets.
double DataRate(const MonitorEntry &entry);

// Turns traced lines into monitor entries as they arrive, folding data packets of one link,
// address and direction into the entry of their transfer, a USB control step into the bulk
// transfer it announces, and the attempts of one transfer into one entry.
class EntryBuilder {
  public:
    // Adds a line: true when it started a new entry, false when it extended or changed one.
    bool add(const TracedFrame &frame);
    const std::deque<MonitorEntry> &entries() const { return entries_; }
    // Entries changed by the adds since the last call (indices into entries()).
    std::set<size_t> takeChanged();
    // Drops the oldest entries so that at most `count` are left.
    void keepLast(size_t count);
    void clear();

  private:
    struct LinkState {
        std::string link;
        long long command = -1;        // the entry of the last command, -1 when answered
        long long openData = -1;       // an unfinished data entry
        long long pendingControl = -1; // a control step waiting for its bulk transfer
        long long lastTransfer = -1;   // the last bulk transfer entry (for its retry)
        int lastInstruction = -1;
        std::uint32_t lastAddress = 0; // of the last frame: where the link's events belong
    };
    // Entries by their number since the start; nullptr when dropped or never made.
    MonitorEntry *at(long long number);
    long long push(MonitorEntry entry);
    void touch(long long number);
    void closeStream(LinkState &link);
    void addFrame(const TracedFrame &frame, LinkState &link, MonitorEntry &entry);
    void addTransfer(const TracedFrame &frame, LinkState &link, MonitorEntry &entry);
    LinkState &state(const std::string &link);
    bool added_ = false;
    std::deque<MonitorEntry> entries_;
    std::vector<LinkState> links_;
    std::set<size_t> changed_;
    long long dropped_ = 0; // entries dropped from the front since the start
    std::int64_t lastMicros_ = -1;
    std::int64_t sequence_ = 0;
};

} // namespace pb::trace
