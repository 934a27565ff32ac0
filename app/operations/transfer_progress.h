// Progress of a long transfer in the info area. The library's functions give no progress of
// their own, so it is counted from the frame trace: the data packets that have arrived of the
// number the transfer needs. Without a trace it is estimated from the line rate, and the text
// says so. Nothing is shown for the first second, so short transfers stay quiet.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace pb {

class BenchDisplay;

class TraceReader;
class WorkerRun;

struct TransferPlan {
    int packets = 0;          // data packets the transfer brings
    int packetBytes = 0;      // payload bytes per packet
    int baud = 0;             // serial line rate; 0 on USB and UDisk (no estimate there)
    bool sending = false;     // PC to module: the packets counted are the ones sent
    QString chinese, english; // the text the progress is added to
};

// The packets an upload of this many bytes brings with this packet-size code (0..3 = 32..256).
TransferPlan UploadPlan(int bytes, int packetSizeIndex, int baudMultiplier, bool serial);
// The same for a download of this many bytes into the module.
TransferPlan DownloadPlan(int bytes, int packetSizeIndex, int baudMultiplier, bool serial);

// Shows progress while it lives. Made and destroyed on a worker thread; the counting runs on
// the dialog's thread. With run given, nothing is shown once the operation has been stopped.
class TransferProgress {
  public:
    TransferProgress(BenchDisplay &display, TransferPlan plan, WorkerRun *run = nullptr);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

  private:
    void Update();

    BenchDisplay &display_;
    TransferPlan plan_;
    WorkerRun *run_;
    std::chrono::steady_clock::time_point start_;
    std::unique_ptr<TraceReader> reader_;
    int arrived_ = 0;
    QTimer *timer_ = nullptr;
};

// Runs a transfer of the dialog's thread (which must not answer the operator meanwhile) on a
// thread of its own, and keeps repainting the dialog with the progress until it has ended.
// Returns what work returns.
int RunDialogTransfer(BenchDisplay &display, const TransferPlan &plan,
                      const std::function<int()> &work);

} // namespace pb
