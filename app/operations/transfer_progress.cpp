/*
 * Shows how far a long image transfer has come while another thread makes the blocking library
 * call. A plan gives the expected packets and line rate; TransferProgress runs a timer on the
 * display thread, and each tick counts traced packets or, without a trace, estimates from the
 * elapsed time. RunDialogTransfer wraps this for callers on the dialog's thread, which must keep
 * handling events or the timer would not fire.
 */
#include "transfer_progress.h"

#include "../monitor/trace_reader.h"
#include "../monitor/trace_session.h"
#include "../session/bench_display.h"
#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <thread>

namespace pb {

namespace {

// A transfer that ends within the first second shows no progress at all.
constexpr int kQuietMs = 1000;
constexpr int kIntervalMs = 250;
// A data packet on the line: 9 bytes of header, the payload and 2 of checksum, 11 bits a byte.
constexpr int kPacketOverhead = 11;
constexpr int kBitsPerByte = 11;

} // namespace

TransferPlan UploadPlan(int bytes, int packetSizeIndex, int baudMultiplier, bool serial) {
    TransferPlan plan;
    // Index 0 to 3 gives 32, 64, 128 or 256 bytes; values outside are clamped.
    plan.packetBytes = 32 << std::clamp(packetSizeIndex, 0, 3);
    // Rounds up, so a partly filled last packet counts.
    plan.packets = (bytes + plan.packetBytes - 1) / plan.packetBytes;
    // A multiplier of 6 gives 57600 baud. Zero marks a link without a line rate, for which Update
    // makes no estimate.
    plan.baud = serial ? baudMultiplier * 9600 : 0;
    return plan;
}

TransferPlan DownloadPlan(int bytes, int packetSizeIndex, int baudMultiplier, bool serial) {
    TransferPlan plan = UploadPlan(bytes, packetSizeIndex, baudMultiplier, serial);
    plan.sending = true;
    return plan;
}

int RunDialogTransfer(BenchDisplay &display, const TransferPlan &plan,
                      const std::function<int()> &work) {
    // Created before the thread starts, so the trace position and start time precede the first
    // packet.
    const TransferProgress progress(display, plan);
    std::atomic<bool> done{false};
    int result = 0;
    std::thread transfer([&] {
        result = work();
        // Set last, after result is stored, because it ends the waiting loop.
        done = true;
    });
    // Paint and timer events only: the operator's input waits until the transfer has ended,
    // as it would while the dialog's thread made the call itself.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    transfer.join();
    return result;
}

TransferProgress::TransferProgress(BenchDisplay &display, TransferPlan plan, WorkerRun *run)
    : display_(display), plan_(std::move(plan)), run_(run),
      start_(std::chrono::steady_clock::now()) {
    const QString trace = TraceFilePath();
    // Reading starts at the file's present end, so frames of earlier transfers are not counted.
    if (!trace.isEmpty())
        reader_ = std::make_unique<TraceReader>(trace, QFileInfo(trace).size());
    // A QTimer fires in the thread it lives in, so it is created on the display thread even when a
    // worker owns this object.
    display_.RunOnDisplayThread([this] {
        timer_ = new QTimer(display_.toolParent());
        timer_->setInterval(kIntervalMs);
        QObject::connect(timer_, &QTimer::timeout, display_.toolParent(), [this] { Update(); });
        timer_->start();
    });
}

TransferProgress::~TransferProgress() {
    // Deleted on its own thread, so no tick can reach this object after the destructor.
    display_.RunOnDisplayThread([this] { delete timer_; });
}

void TransferProgress::Update() {
    // Frames are counted before the quiet-time test below, so packets of the first second are
    // included.
    if (reader_)
        for (const trace::TracedFrame &frame : reader_->readNew()) {
            const trace::FrameParts parts = trace::Split(frame);
            const auto wanted = plan_.sending ? trace::Direction::Sent : trace::Direction::Received;
            if (frame.direction == wanted && parts.wellFormed &&
                (parts.packetId == 0x02 || parts.packetId == 0x08))
                ++arrived_;
        }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start_)
                             .count();
    if (elapsed < kQuietMs || plan_.packets <= 0 || (run_ != nullptr && run_->stopRequested()))
        return;
    QString chinese, english;
    if (reader_) {
        // Stays at 99 at most, since only the return of the call itself ends the transfer.
        const int percent = std::min(99, arrived_ * 100 / plan_.packets);
        chinese = QString::fromUtf8("%1% (%2/%3 包)").arg(percent).arg(arrived_).arg(plan_.packets);
        english = QString("%1% (%2/%3 packets)").arg(percent).arg(arrived_).arg(plan_.packets);
    } else if (plan_.baud > 0) {
        // For 288 packets of 128 bytes at 57600 baud this is 288 * 139 * 11 / 57600 s, about 7645
        // ms, so 3000 ms elapsed shows 39%.
        const double lineMs = 1000.0 * plan_.packets * (plan_.packetBytes + kPacketOverhead) *
                              kBitsPerByte / plan_.baud;
        const int percent = std::min(99, static_cast<int>(elapsed * 100 / lineMs));
        chinese = QString::fromUtf8("约 %1% (按线路速率估计)").arg(percent);
        english = QString("about %1% (estimated from the line rate)").arg(percent);
    } else {
        return;
    }
    display_.ShowProgress(plan_.chinese + "\r\n" + chinese, plan_.english + "\r\n" + english);
}

} // namespace pb
