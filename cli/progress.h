// Progress of long work on standard error: one line, redrawn in place, with what is done, the
// total and the rate. It is drawn only when standard error is a terminal, so logs and pipes get
// none of it; --json output on standard output is never touched.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class ProgressMeter {
  public:
    // unit: "bytes" or "templates"; total > 0.
    ProgressMeter(std::string label, long long total, std::string unit);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter &) = delete;
    ProgressMeter &operator=(const ProgressMeter &) = delete;

    // Records what is done; redraws at most ten times a second, and always at the total.
    void Set(long long done);
    // Ends the line (the destructor does it too).
    void Finish();

    // True when standard error is a terminal.
    static bool Shown();

  private:
    void Draw(long long done);

    std::string label_, unit_;
    long long total_;
    bool shown_;
    bool drawn_ = false, finished_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    std::mutex mutex_;
};

// Progress of one long library call that moves data packets over a serial link (an image
// upload, a firmware burn), measured from the frames the library traces: while it lives, a
// thread reads the frame trace (the user's --trace file, or a private one it sets up) and counts
// the data bytes of the packets going the given way.
class TransferProgress {
  public:
    enum class Way { FromModule, ToModule };
    TransferProgress(std::string label, long long totalBytes, Way way);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

  private:
    void Watch();
    long long CountNewBytes();

    ProgressMeter meter_;
    Way way_;
    std::string tracePath_;
    bool ownTrace_ = false;
    long long offset_ = 0, done_ = 0;
    std::string partial_;
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

} // namespace cli
