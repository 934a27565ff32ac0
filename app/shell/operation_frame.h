// The frame every module operation runs in: the selected device, the serial reopen rule, workers
// with cancellation, and one user of a module at a time.
#pragma once

#include "device_entry.h"
#include "transfer_cancel.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pb {

class BenchDisplay;
class BenchSession;

// The link an operation talks through. USB and UDisk records keep their link open and lend its
// handle; a COM record's link is opened here with the record's saved parameters and closed when
// this object goes away, on every way out of the operation.
class ModuleLink {
  public:
    explicit ModuleLink(const DeviceEntry &entry);
    ~ModuleLink();
    ModuleLink(const ModuleLink &) = delete;
    ModuleLink &operator=(const ModuleLink &) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    DeviceHandle handle() const { return handle_; }
    unsigned int address() const { return address_; }
    int deviceType() const { return deviceType_; }
    // The saved open parameters of the record (packet-size code, baud multiple).
    int packetSizeIndex() const { return packetSizeIndex_; }
    int baudMultiplier() const { return baudMultiplier_; }
    // Closes a COM link now (the destructor then does nothing more).
    void close();

  private:
    DeviceHandle handle_ = nullptr;
    unsigned int address_ = 0;
    int deviceType_ = 0;
    int packetSizeIndex_ = 2;
    int baudMultiplier_ = 6;
    bool owned_ = false;
};

// A module held for an operation on the dialog's thread: the module lock, then its link (a COM
// module opened again). The link closes before the lock is released.
struct HeldModule {
    HeldModule(std::unique_lock<std::mutex> moduleLock, const DeviceEntry &entry)
        : lock(std::move(moduleLock)), link(entry) {}
    std::unique_lock<std::mutex> lock;
    ModuleLink link;
};

// The result an operation reports when it ends.
struct OperationResult {
    QString chinese;
    QString english;
    bool success = true;
    static OperationResult Same(const QString &text, bool success) { return {text, text, success}; }
};

// What a worker procedure sees of its run.
class WorkerRun {
  public:
    WorkerRun(const std::atomic<bool> &stopFlag, const std::atomic<int> &generation, int mine,
              bool cancellable)
        : stopFlag_(stopFlag), generation_(generation), mine_(mine), cancellable_(cancellable) {}
    // True once Cancel was pressed or a newer operation started: leave at once, no message.
    // Work on the dialog's thread cannot be cancelled and never sees a stop.
    bool stopRequested() const;
    bool cancellable() const { return cancellable_; }

  private:
    const std::atomic<bool> &stopFlag_;
    const std::atomic<int> &generation_;
    int mine_;
    bool cancellable_;
};

class OperationFrame {
  public:
    using Procedure =
        std::function<std::optional<OperationResult>(ModuleLink &link, WorkerRun &run)>;

    // display shows the frame's texts and controls; session holds the selected device and is
    // told when the frame becomes busy or idle.
    OperationFrame(BenchDisplay &display, BenchSession &session)
        : display_(display), session_(session) {}
    ~OperationFrame();

    // On the dialog's thread: the session's selected device, or the no-device text and null.
    DeviceEntry *SelectDevice();

    // Starts procedure on a worker for the selected device: the stop flag cleared, then on the
    // worker the reopen rule, EnableControls (0, 1, 0), the work, the link closed, EnableControls
    // (1, 1, 1) and the result. A worker waits until the previous one has left its last library
    // call. Returns false when no device is selected.
    bool StartWorker(Procedure procedure);

    // Runs procedure on the dialog's thread inside the same frame (without touching the stop
    // flag).
    bool RunHere(Procedure procedure);

    // Cancel: the stop flag set; the running worker stops at its next poll, and a transfer it
    // runs ends at its next packet.
    void RequestStop();

    // True when no operation runs or a stop was requested; false from a worker's start until
    // Cancel (or a capture that saw its finger) sets it again. Workers poll it.
    bool StopFlag() const { return stopFlag_.load(); }
    void SetStopFlag(bool stop) { stopFlag_.store(stop); }

    // True while a worker has not finished.
    bool busy() const { return running_.load() > 0; }

    // Waits, still handling the dialog's events, until every worker has ended.
    void WaitForWorkers();

    // Holds the module for work on the dialog's thread; waits (handling events) while a worker
    // uses it.
    std::unique_lock<std::mutex> LockModule();
    // The module lock if nobody holds it now, else an unlocked lock; from any thread.
    std::unique_lock<std::mutex> TryLockModule() {
        return std::unique_lock(moduleMutex_, std::try_to_lock);
    }
    // Locks the module and opens the link of `entry`; nullptr, with the controls enabled again,
    // when the link cannot be opened.
    std::unique_ptr<HeldModule> HoldModule(const DeviceEntry &entry);

  private:
    void RunFrame(const DeviceEntry &entry, Procedure &procedure, WorkerRun &run);
    void JoinFinished();

    BenchDisplay &display_;
    BenchSession &session_;
    std::mutex moduleMutex_;
    std::atomic<bool> stopFlag_{true};
    std::atomic<int> generation_{0};
    std::atomic<int> running_{0};
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    TransferCancel transfers_;
};

} // namespace pb
