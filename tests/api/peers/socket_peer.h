// A scripted module behind a real virtual-USB (or UDisk) socket. The peer listens on a fresh
// Unix socket, names it in VANTOR_VIRTUAL_USB or VANTOR_VIRTUAL_UDISK, and serves one host
// connection: control steps, bulk writes and bulk reads.
#pragma once

#include "frames.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace peers {

struct BulkEvent {
    char type;     // 'C' control block, 'W' bulk write, 'R' bulk read
    Bytes payload; // the control block, the bytes written, or the 4-byte wanted length
};

class SocketPeer {
  public:
    // Called for every bulk write; returns the blocks the next reads hand out, in order.
    using WriteHandler = std::function<std::vector<Bytes>(const Bytes &written)>;

    explicit SocketPeer(bool udisk = false, WriteHandler handler = {});
    ~SocketPeer();

    void setHandler(WriteHandler handler);
    // Status the next control steps answer (0 done).
    void setControlStatus(uint8_t status) { controlStatus_ = status; }
    // Closes the connection at the next message of this type.
    void dropAt(char type) { dropAt_ = type; }
    std::vector<BulkEvent> events();
    std::vector<Bytes> writes(); // the 'W' payloads only
    const std::string &path() const { return path_; }

  private:
    void run();
    bool serve(int client);

    std::string folder_, path_, variable_;
    int listener_ = -1;
    WriteHandler handler_;
    std::deque<Bytes> readQueue_;
    std::vector<BulkEvent> events_;
    std::mutex mutex_;
    std::atomic<uint8_t> controlStatus_{0};
    std::atomic<char> dropAt_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace peers
