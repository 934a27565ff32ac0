// Program-wide state shared by the dialog's thread and the operation workers.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>

namespace pb {

// A value written on the dialog's thread and read by workers.
template <typename T> class Guarded {
  public:
    explicit Guarded(T value = T{}) : value_(std::move(value)) {}
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

  private:
    mutable std::mutex mutex_;
    T value_;
};

} // namespace pb

// 2052 selects the Chinese texts, every other value the English ones.
extern std::atomic<int> LanguageId;
extern pb::Guarded<QString> LogoPath;
// 1 = temporary image in the program folder, 0 = in the per-user cache folder.
extern std::atomic<int> TempPathMode;
extern pb::Guarded<QString> TempImagePath;

inline bool IsChinese() {
    return LanguageId.load() == 2052;
}
