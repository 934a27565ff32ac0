// The serial side: a pseudo-terminal whose slave is reachable through a symbolic link. Frames
// are found in the byte stream; the module answers only while the host's line speed equals its
// baud register. With `realtime` the link behaves as a wire at the baud rate (11 bits a byte):
// the host's bytes arrive through a draining queue (line_input.h), and the module's output goes
// out on an absolute schedule from the first byte of each answer, so that late wake-ups do not
// add up and no answer arrives before its wire time.
#pragma once

#include <deque>
#include <span>
#include <string>

#include "download.h"
#include "exchange.h"
#include "line_input.h"
#include "poller.h"

namespace vmodule {

class SerialLink {
  public:
    SerialLink(std::string path, Exchange &exchange, bool realtime)
        : path_(std::move(path)), exchange_(exchange), realtime_(realtime) {}
    ~SerialLink() { Close(); }

    // Creates the pseudo-terminal and the link; returns an error text or "".
    std::string Open();
    // Closes the terminal and removes the link (when it still points to our terminal).
    void Close();

    void Arm(Poller &poller);
    void Handle(const Poller &poller, Clock::time_point now);

  private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        double bytes_per_second;
    };
    std::string CreateTerminal();
    void CloseTerminal();
    bool SpeedMatches() const;
    void ReadInput(Clock::time_point now);
    void DeliverInput(Clock::time_point now);
    void TakeBytes(std::span<const uint8_t> bytes, Clock::time_point now);
    void TakeFrames(Clock::time_point now);
    double BytesPerSecond() const;
    void OnFrame(const Packet &packet, ParseStatus status, Clock::time_point now);
    void Answer(const Reply &reply, Clock::time_point now);
    void OnDownloadPacket(const Packet &packet, ParseStatus status, Clock::time_point now);
    void Send(const Reply &reply);
    // Ends the output at the end of the packet under way (nothing more when none has begun).
    void EndAtPacket();
    void Queue(std::vector<uint8_t> bytes);
    void WriteOutput(Clock::time_point now);
    size_t Room() const; // bytes the module may still put on the line
    void Hangup();

    std::string path_;
    Exchange &exchange_;
    bool realtime_;
    int master_ = -1;
    int slave_ = -1; // held open so that the master never sees a hang-up between host opens
    std::string slave_name_;
    size_t slot_ = kNoSlot;
    FrameScanner scanner_;
    Clock::time_point last_byte_{};
    Download download_;
    std::deque<Chunk> output_;
    size_t output_offset_ = 0;
    LineInput input_;
    std::vector<uint8_t> delivered_;
    // Paced output: the schedule of the current busy stretch of the line.
    Clock::time_point out_start_{};
    size_t out_sent_ = 0;
    double out_rate_ = 0;
    Clock::time_point NextSendDue() const;
    Clock::time_point last_progress_{}; // when output last went onto the line
    Clock::time_point settle_until_{};  // answer held back after an unfinished stream
    Clock::time_point quiet_until_{};   // after a hang-up: wait before polling again
};

} // namespace vmodule
