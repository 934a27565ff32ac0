#include "console_runner.h"

#include <QMetaObject>
#include <chrono>

namespace pb::console {

namespace {
// Room for any answer payload: a frame holds at most 339 payload bytes.
constexpr int kAnswerRoom = 350;
} // namespace

ConsoleRunner::ConsoleRunner(ConsoleModule &module, QObject *parent)
    : QObject(parent), module_(module) {}

ConsoleRunner::~ConsoleRunner() {
    Stop();
    Join();
}

bool ConsoleRunner::Start(const QString &name, const ConsoleCommand &command) {
    if (running_.load())
        return false;
    Join();
    stop_ = false;
    running_ = true;
    worker_ = std::thread([this, name, command] { Work(name, command); });
    return true;
}

void ConsoleRunner::Stop() {
    {
        std::lock_guard lock(waitMutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void ConsoleRunner::Join() {
    if (worker_.joinable())
        worker_.join();
}

bool ConsoleRunner::WaitInterval(int intervalMs) {
    std::unique_lock lock(waitMutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(intervalMs),
                          [this] { return stop_.load(); });
}

void ConsoleRunner::Work(QString name, ConsoleCommand command) {
    RunEnd end = RunEnd::Done;
    for (int index = 1; index <= command.count; ++index) {
        if (stop_.load() ||
            (index > 1 && command.intervalMs > 0 && WaitInterval(command.intervalMs))) {
            end = RunEnd::Stopped;
            break;
        }
        ConsoleAnswer answer;
        answer.index = index;
        const HoldResult held =
            module_.Run(name, stop_, [&](DeviceHandle handle, unsigned int address) {
                unsigned char payload[kAnswerRoom] = {};
                int length = 0;
                const auto start = std::chrono::steady_clock::now();
                answer.result =
                    command.rawFrame
                        ? PSRawFrame(handle,
                                     reinterpret_cast<const unsigned char *>(command.frame.data()),
                                     static_cast<int>(command.frame.size()), payload, kAnswerRoom,
                                     &length, command.timeoutMs)
                        : PSRawCommand(
                              handle, address, command.instruction,
                              reinterpret_cast<const unsigned char *>(command.parameters.data()),
                              static_cast<int>(command.parameters.size()), payload, kAnswerRoom,
                              &length, command.timeoutMs);
                answer.roundTripMs = std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - start)
                                         .count();
                answer.payload = QByteArray(reinterpret_cast<const char *>(payload),
                                            std::min(length, kAnswerRoom));
            });
        if (held != HoldResult::Ran) {
            end = held == HoldResult::Stopped ? RunEnd::Stopped
                  : held == HoldResult::Gone  ? RunEnd::Gone
                                              : RunEnd::NoLink;
            break;
        }
        QMetaObject::invokeMethod(
            this, [this, answer] { emit answered(answer); }, Qt::QueuedConnection);
    }
    // running() turns false only once the last answer is on its way to the owner's thread.
    QMetaObject::invokeMethod(
        this,
        [this, end] {
            running_ = false;
            emit finished(end);
        },
        Qt::QueuedConnection);
}

} // namespace pb::console
