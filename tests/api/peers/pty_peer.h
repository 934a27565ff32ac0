// A scripted module on the far side of a real pseudo-terminal. The library opens the slave as
// COM n (through VANTOR_COM<n>); the peer reads frames from the master on its own thread and
// answers each with the bytes its handler returns.
//
// With pace() the host's side becomes a real serial line: the host's bytes go into an output
// queue of 4096 bytes that drains at a set rate, and the host may write again only once fewer
// than 256 bytes are left in it (the pseudo-terminal is stopped with tcflow in between), as a
// tty driver reports room late. stall() stops the line from draining.
#pragma once

#include "frames.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

namespace peers {

class PtyPeer {
  public:
    // Bytes to send back for one frame the host sent (empty: send nothing).
    using Handler = std::function<Bytes(const ParsedFrame &)>;

    explicit PtyPeer(int comNumber, Handler handler = {});
    ~PtyPeer();

    void setHandler(Handler handler);
    // Every frame the host has sent so far, in order.
    std::vector<ParsedFrame> received();
    // Waits until at least `count` frames have arrived (up to timeoutMs).
    bool waitForFrames(size_t count, int timeoutMs = 3000);
    // The line settings the host put on the slave.
    termios slaveSettings() const;
    // Writes bytes to the host now, beside the handler's answers.
    void write(const Bytes &bytes);
    // Closes the master side: the line disappears under the host.
    void hangUp();
    const std::string &slavePath() const { return slavePath_; }

    // From now on the host's bytes drain at bytesPerSecond through a 4096-byte queue.
    void pace(double bytesPerSecond);
    // A stalled line takes no bytes until it is resumed.
    void stall(bool stalled);
    // Host bytes the line has taken so far, and those in its queue now.
    size_t bytesTaken();
    size_t bytesQueued() { return queued_; }
    // When the host could last write: now while the line has room, else when it last had.
    std::chrono::steady_clock::time_point lastRoom();

    static constexpr size_t kLineQueue = 4096;
    static constexpr size_t kRoomBelow = 256;

  private:
    void run();
    void take(const uint8_t *bytes, size_t count, int fd);
    void dropQueue();
    bool moveLine(std::chrono::steady_clock::time_point now, int fd);

    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the line up between the host's opens
    std::string slavePath_;
    std::string variable_;
    Handler handler_;
    std::vector<ParsedFrame> frames_;
    Bytes pending_;               // taken bytes not yet framed
    Bytes line_;                  // queued bytes not yet taken (paced)
    std::atomic<double> rate_{0}; // bytes a second; 0: unpaced
    std::atomic<bool> stalled_{false};
    bool stopped_ = false, wasStalled_ = false;
    std::mutex roomMutex_;
    std::chrono::steady_clock::time_point roomAt_;
    std::chrono::steady_clock::time_point busySince_; // start of the current busy stretch
    size_t takenInStretch_ = 0;
    std::atomic<size_t> taken_{0}, queued_{0};
    std::chrono::steady_clock::time_point lastTaken_; // a partial frame older than 200 ms
                                                      // is skipped
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Bytes a fresh pseudo-terminal takes from its slave side before a reader empties it.
size_t PtyCapacity();

} // namespace peers
