// Sends the console's command on a worker thread: once, or N times at an interval, each
// exchange with the module held only while it runs. Stop ends a repeat between two commands
// (an exchange already under way ends at its answer or its time limit). Results come back as
// signals on the thread that owns the runner.
#pragma once

#include "console_module.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pb::console {

struct ConsoleCommand {
    bool rawFrame = false; // frame sent as it is, else instruction + parameters
    int instruction = 0;
    QByteArray parameters;
    QByteArray frame;
    int timeoutMs = 2000;
    int count = 1;
    int intervalMs = 0;
};

// One exchange as it ended.
struct ConsoleAnswer {
    int index = 0;      // 1 for the first command of a run
    int result = 0;     // the library's result: the confirmation code or a failure
    QByteArray payload; // the answer's payload (code and return values), when one came
    double roundTripMs = 0;
};

enum class RunEnd { Done, Stopped, Gone, NoLink };

class ConsoleRunner : public QObject {
    Q_OBJECT
  public:
    explicit ConsoleRunner(ConsoleModule &module, QObject *parent = nullptr);
    // Stops a run and waits for its worker.
    ~ConsoleRunner() override;

    // Starts a run on the module listed under name; false while one is running.
    bool Start(const QString &name, const ConsoleCommand &command);
    // Ends the run before its next command.
    void Stop();
    bool running() const { return running_.load(); }

  signals:
    void answered(const pb::console::ConsoleAnswer &answer);
    void finished(pb::console::RunEnd end);

  private:
    void Work(QString name, ConsoleCommand command);
    // Waits intervalMs or until Stop; true when stopped.
    bool WaitInterval(int intervalMs);
    void Join();

    ConsoleModule &module_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::mutex waitMutex_;
    std::condition_variable wake_;
};

} // namespace pb::console
