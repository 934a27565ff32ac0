// The remembered module passwords as the dialog sees them: every call to the secret service
// runs on a worker thread of its own, so that a keyring that must first be created or unlocked
// (a prompt the operator may take long to answer, or decline) never stops the dialog. Results
// come back on the keeper's thread as signals. The dialog's constructor asks nothing: the
// passwords are loaded once the event loop runs.
#pragma once

#include "secret_store.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pb {

// How remembering a password ended.
enum class RememberOutcome { Stored, Unavailable, Declined, Failed };

class PasswordKeeper : public QObject {
    Q_OBJECT
  public:
    explicit PasswordKeeper(QObject *parent = nullptr);
    // Gives up a prompt that still waits and waits for the worker.
    ~PasswordKeeper() override;

    // The keeper of a window, created as its child on first use.
    static PasswordKeeper &Of(QObject &window);

    // Starts loading the remembered passwords, once; loaded() when they are in.
    void load();
    bool isLoaded() const { return loaded_; }
    // The passwords loaded, by PasswordKey, as remember and forget have changed them since.
    const QHash<QString, QString> &remembered() const { return remembered_; }

    void remember(const QString &key, const QString &password);
    void forget(const QString &key);

  signals:
    void loaded();
    void rememberFinished(const QString &key, pb::RememberOutcome outcome);

  private:
    using Job = std::function<void()>;
    void post(Job job);
    // Runs `then` on the keeper's thread.
    void reply(std::function<void()> then);
    void work();

    QHash<QString, QString> remembered_;
    QSet<QString> changed_; // remembered or forgotten here: newer than what a load brings
    bool loaded_ = false;
    bool loading_ = false;
    SecretCall call_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace pb
