#include "command_console_tool.h"

#include "../console/command_console_window.h"
#include "../operations/capture_steps.h"
#include "../session/bench_session.h"
#include "operation_frame.h"

#include <chrono>
#include <thread>

namespace pb {

namespace {

// How often a console waiting for the module looks again whether it may go on.
constexpr auto kLockPoll = std::chrono::milliseconds(10);

// The bench as the console sees it: the session's selected record, and the module lock of its
// operations, so that an exchange never overlaps an operation and Close Device waits for it.
class SessionConsoleModule : public console::ConsoleModule {
  public:
    explicit SessionConsoleModule(BenchSession &session) : session_(session) {}

    bool Selected(QString *name, unsigned int *address) override {
        const DeviceEntry *entry = session_.currentDevice();
        if (entry == nullptr)
            return false;
        *name = entry->name;
        *address = entry->address;
        return true;
    }

    console::HoldResult
    Run(const QString &name, const std::atomic<bool> &stop,
        const std::function<void(DeviceHandle, unsigned int)> &exchange) override {
        std::unique_lock<std::mutex> lock = session_.Operations().TryLockModule();
        while (!lock.owns_lock()) {
            if (stop.load())
                return console::HoldResult::Stopped;
            std::this_thread::sleep_for(kLockPoll);
            lock = session_.Operations().TryLockModule();
        }
        // The records change only under the module lock, which this worker now holds.
        const DeviceEntry *listed = nullptr;
        for (const auto &entry : session_.devices())
            if (entry->name == name)
                listed = entry.get();
        if (listed == nullptr)
            return console::HoldResult::Gone;
        ModuleLink link(*listed);
        if (!link.isOpen())
            return console::HoldResult::NoLink;
        exchange(link.handle(), link.address());
        return console::HoldResult::Ran;
    }

  private:
    BenchSession &session_;
};

} // namespace

CommandConsoleTool::CommandConsoleTool(BenchSession &session, Questions &questions, QWidget &owner)
    : questions_(questions), owner_(owner),
      module_(std::make_unique<SessionConsoleModule>(session)) {}

CommandConsoleTool::~CommandConsoleTool() {
    delete window_;
}

console::CommandConsoleWindow *CommandConsoleTool::Show() {
    if (window_ == nullptr)
        window_ = new console::CommandConsoleWindow(
            *module_, questions_, [](int code) { return ResultText(code); }, &owner_);
    window_->show();
    window_->raise();
    return window_;
}

void CommandConsoleTool::Renew() {
    if (window_ == nullptr || window_->running())
        return;
    const bool shown = window_->isVisible();
    delete window_;
    window_ = nullptr;
    if (shown)
        Show();
}

} // namespace pb
