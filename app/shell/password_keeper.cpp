#include "password_keeper.h"

#include "remembered_password.h"

#include <QMetaObject>

#include <vector>

namespace pb {

namespace {

constexpr const char *kKeeperName = "passwordKeeper";

RememberOutcome OutcomeOf(SecretOutcome outcome) {
    switch (outcome) {
    case SecretOutcome::Done: return RememberOutcome::Stored;
    case SecretOutcome::Unavailable: return RememberOutcome::Unavailable;
    case SecretOutcome::Declined: return RememberOutcome::Declined;
    default: return RememberOutcome::Failed;
    }
}

} // namespace

PasswordKeeper::PasswordKeeper(QObject *parent) : QObject(parent) {
    setObjectName(kKeeperName);
}

PasswordKeeper::~PasswordKeeper() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    call_.cancel();
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

PasswordKeeper &PasswordKeeper::Of(QObject &window) {
    auto *keeper = window.findChild<PasswordKeeper *>(kKeeperName, Qt::FindDirectChildrenOnly);
    return keeper != nullptr ? *keeper : *new PasswordKeeper(&window);
}

void PasswordKeeper::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
        if (!worker_.joinable())
            worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

void PasswordKeeper::reply(std::function<void()> then) {
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

void PasswordKeeper::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void PasswordKeeper::load() {
    if (loading_ || loaded_)
        return;
    loading_ = true;
    post([this] {
        DeleteOldPasswordFile();
        std::vector<StoredSecret> found;
        LoadSecrets(found, &call_);
        QHash<QString, QString> passwords;
        for (const StoredSecret &entry : found) {
            const QString password = QString::fromStdString(entry.secret).trimmed();
            if (IsPassword(password))
                passwords.insert(QString::fromStdString(entry.module), password.toUpper());
        }
        reply([this, passwords] {
            // What remember and forget did meanwhile is newer than what was loaded.
            for (auto it = passwords.begin(); it != passwords.end(); ++it)
                if (!changed_.contains(it.key()))
                    remembered_.insert(it.key(), it.value());
            loaded_ = true;
            loading_ = false;
            emit loaded();
        });
    });
}

void PasswordKeeper::remember(const QString &key, const QString &password) {
    if (!IsPassword(password)) {
        emit rememberFinished(key, RememberOutcome::Failed);
        return;
    }
    const QString upper = password.toUpper();
    changed_.insert(key);
    post([this, key, upper] {
        DeleteOldPasswordFile();
        const SecretOutcome outcome = StoreSecret(key.toStdString(), upper.toStdString(), &call_);
        reply([this, key, upper, outcome] {
            if (outcome == SecretOutcome::Done)
                remembered_.insert(key, upper);
            emit rememberFinished(key, OutcomeOf(outcome));
        });
    });
}

void PasswordKeeper::forget(const QString &key) {
    remembered_.remove(key);
    changed_.insert(key);
    post([this, key] {
        DeleteOldPasswordFile();
        ClearSecret(key.toStdString(), &call_);
    });
}

} // namespace pb
