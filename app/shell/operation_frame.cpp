#include "operation_frame.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace pb {

// A handle that is not COM is only borrowed, so owned_ stays false and close() neither closes nor
// clears it. A failed COM open leaves handle_ null, which isOpen() reports.
ModuleLink::ModuleLink(const DeviceEntry &entry)
    : address_(entry.address), deviceType_(entry.deviceType),
      packetSizeIndex_(entry.packetSizeIndex), baudMultiplier_(entry.baudMultiplier) {
    if (entry.deviceType != kDeviceCom) {
        handle_ = entry.handle;
        return;
    }
    DeviceHandle local = nullptr;
    if (PSOpenDeviceEx(&local, kDeviceCom, entry.portNumber, entry.baudMultiplier,
                       entry.packetSizeIndex, entry.deviceId) == 0 &&
        local != nullptr) {
        handle_ = local;
        owned_ = true;
    }
}

ModuleLink::~ModuleLink() {
    close();
}

void ModuleLink::close() {
    if (owned_ && handle_ != nullptr)
        PSCloseDeviceEx(handle_);
    if (owned_)
        handle_ = nullptr;
    owned_ = false;
}

bool WorkerRun::stopRequested() const {
    return cancellable_ && (stopFlag_.load() || generation_.load() != mine_);
}

OperationFrame::~OperationFrame() {
    stopFlag_ = true;
    ++generation_;
    for (Worker &worker : workers_)
        if (worker.thread.joinable())
            worker.thread.join();
}

DeviceEntry *OperationFrame::SelectDevice() {
    DeviceEntry *selected = session_.currentDevice();
    if (selected == nullptr)
        display_.ShowMessage(QString::fromUtf8("未选择要操作的设备! ×"),
                             "Please choose a device to operate. ", false);
    return selected;
}

void OperationFrame::RunFrame(const DeviceEntry &entry, Procedure &procedure, WorkerRun &run) {
    std::optional<OperationResult> result;
    {
        ModuleLink link(entry);
        if (!link.isOpen()) {
            // A COM port that cannot be reopened: controls back, no message.
            display_.EnableControls(true, true, true);
            return;
        }
        // Only a worker's transfer can be cancelled: work on the dialog's thread never stops.
        std::optional<TransferCancel::Attached> attached;
        if (run.cancellable())
            attached.emplace(transfers_, link.handle());
        result = procedure(link, run);
    }
    display_.EnableControls(true, true, true);
    if (result && !run.stopRequested())
        display_.ShowMessage(result->chinese, result->english, result->success);
}

bool OperationFrame::StartWorker(Procedure procedure) {
    DeviceEntry *selected = SelectDevice();
    if (selected == nullptr)
        return false;
    JoinFinished();
    // The worker works on a copy of the record's fields, taken before it starts.
    DeviceEntry entry = *selected;
    const int mine = ++generation_;
    stopFlag_ = false;
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++running_;
    session_.NoteBusy();
    std::thread thread([this, entry, procedure = std::move(procedure), mine, done]() mutable {
        {
            std::lock_guard lock(moduleMutex_);
            WorkerRun run(stopFlag_, generation_, mine, true);
            if (!run.stopRequested()) {
                display_.EnableControls(false, true, false);
                RunFrame(entry, procedure, run);
            }
        }
        --running_;
        done->store(true);
        // The session announces the end on its own thread.
        QMetaObject::invokeMethod(
            &session_, [session = &session_] { session->NoteBusy(); }, Qt::QueuedConnection);
    });
    workers_.push_back({std::move(thread), done});
    return true;
}

bool OperationFrame::RunHere(Procedure procedure) {
    DeviceEntry *selected = SelectDevice();
    if (selected == nullptr)
        return false;
    auto lock = LockModule();
    WorkerRun run(stopFlag_, generation_, generation_.load(), false);
    RunFrame(*selected, procedure, run);
    return true;
}

void OperationFrame::RequestStop() {
    stopFlag_ = true;
    transfers_.cancel();
}

void OperationFrame::WaitForWorkers() {
    while (busy())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    JoinFinished();
}

std::unique_lock<std::mutex> OperationFrame::LockModule() {
    std::unique_lock lock(moduleMutex_, std::defer_lock);
    // The lock is polled instead of waited for, because the worker holding it may call display
    // operations that need this thread to handle events. User input stays queued meanwhile.
    while (!lock.try_lock())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    return lock;
}

std::unique_ptr<HeldModule> OperationFrame::HoldModule(const DeviceEntry &entry) {
    auto held = std::make_unique<HeldModule>(LockModule(), entry);
    if (!held->link.isOpen()) {
        display_.EnableControls(true, true, true);
        return nullptr;
    }
    return held;
}

void OperationFrame::JoinFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace pb
