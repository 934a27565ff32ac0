// The virtual USB and UDisk sides: a Unix stream socket, one host connection at a time.
// Messages are one type byte, a 4-byte little-endian length and the payload:
//   C control block (USB only) -> c status;  W bytes -> w status;  R wanted length -> r status
//   and at most that many bytes. A command frame arrives as one W and its answer goes out on
//   the next R; transfers move raw blocks without answer frames.
#pragma once

#include <optional>
#include <string>

#include "download.h"
#include "exchange.h"
#include "poller.h"

namespace vmodule {

class SocketLink {
  public:
    SocketLink(std::string path, LinkKind kind, Exchange &exchange)
        : path_(std::move(path)), kind_(kind), exchange_(exchange) {}
    ~SocketLink() { Close(); }

    std::string Open();
    void Close();

    void Arm(Poller &poller);
    void Handle(const Poller &poller, Clock::time_point now);

  private:
    void Accept();
    void Disconnect();
    void ReadMessages(Clock::time_point now);
    bool OnMessage(uint8_t type, std::span<const uint8_t> payload, Clock::time_point now);
    void OnControl(std::span<const uint8_t> payload);
    void OnWrite(std::span<const uint8_t> payload, Clock::time_point now);
    bool TakeWrite(std::span<const uint8_t> payload, Clock::time_point now);
    void TakeReply(Reply reply, Clock::time_point now);
    void OnRead(std::span<const uint8_t> payload);
    void Read(size_t wanted);
    void Respond(uint8_t type, uint8_t status, std::span<const uint8_t> data = {});
    void WriteOutput();
    void ClearPending();

    std::string path_;
    LinkKind kind_;
    Exchange &exchange_;
    int listener_ = -1;
    int client_ = -1;
    bool close_after_output_ = false;
    size_t listen_slot_ = kNoSlot, client_slot_ = kNoSlot;
    std::vector<uint8_t> input_, output_;
    // What the next R returns: an answer frame, or a raw block read from `raw_offset_` on.
    std::vector<uint8_t> answer_;
    std::vector<uint8_t> raw_;
    size_t raw_offset_ = 0;
    size_t raw_limit_ = 0;
    bool raw_active_ = false, raw_pad_ = false;
    Download download_;
    std::optional<size_t> waiting_read_; // a read that waits for a held command's answer
};

} // namespace vmodule
