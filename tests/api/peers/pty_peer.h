// A scripted module on the far side of a real pseudo-terminal. The library opens the slave as
// COM n (through VANTOR_COM<n>); the peer reads frames from the master on its own thread and
// answers each with the bytes its handler returns.
#pragma once

#include "frames.h"

#include <atomic>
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

  private:
    void run();

    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the line up between the host's opens
    std::string slavePath_;
    std::string variable_;
    Handler handler_;
    std::vector<ParsedFrame> frames_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace peers
