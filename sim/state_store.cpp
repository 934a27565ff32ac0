#include "state_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmodule {

StateStore::~StateStore() {
    CloseFile();
}

void StateStore::CloseFile() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::string StateStore::Open(PersistentState &state) {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0)
        return Compact(state);
    std::string error = LoadState(path_, capacity_, state, &loaded_);
    if (!error.empty())
        return error;
    snapshot_ = loaded_.snapshot_bytes;
    journal_ = loaded_.journal_bytes;
    // A record cut short at the end is overwritten by the next snapshot, never appended to.
    appendable_ = !loaded_.torn;
    return {};
}

// Opens the loaded file for the journal, when it is still the file that was loaded.
bool StateStore::OpenForAppend() {
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != loaded_.device ||
        st.st_ino != loaded_.inode || static_cast<size_t>(st.st_size) != snapshot_ + journal_) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::string StateStore::Compact(const PersistentState &state) {
    CloseFile();
    appendable_ = false;
    SavedFile saved;
    std::string error = SaveState(path_, state, &saved);
    if (!error.empty())
        return error;
    fd_ = saved.fd;
    snapshot_ = saved.bytes;
    journal_ = 0;
    appendable_ = true;
    return {};
}

bool StateStore::Record(const StateChange &change, const std::function<PersistentState()> &whole,
                        std::string &error) {
    const std::string record = EncodeChange(change);
    if (fd_ < 0 && appendable_ && !OpenForAppend())
        appendable_ = false;
    if (fd_ < 0 || journal_ + record.size() > JournalBudget(snapshot_, journal_floor_)) {
        error = Compact(whole());
        return error.empty();
    }
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = write(fd_, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == record.size() && fdatasync(fd_) == 0) {
        journal_ += record.size();
        return true;
    }
    error = std::string("cannot write ") + path_ + ": " + std::strerror(errno ? errno : EIO);
    // Take the part record back; if even that fails, the next change writes the file anew.
    const off_t good = static_cast<off_t>(snapshot_ + journal_);
    if (ftruncate(fd_, good) != 0 || lseek(fd_, good, SEEK_SET) != good || fdatasync(fd_) != 0) {
        CloseFile();
        appendable_ = false;
    }
    return false;
}

} // namespace vmodule
