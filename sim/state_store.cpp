#include "state_store.h"

#include <algorithm>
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
    end_ = loaded_.file_bytes;
    // A record that never completed is overwritten by the next snapshot, never written after.
    appendable_ = !loaded_.torn;
    return {};
}

// Opens the loaded file for the journal, when it is still the file that was loaded.
bool StateStore::OpenForJournal() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != loaded_.device ||
        st.st_ino != loaded_.inode || static_cast<size_t>(st.st_size) != end_) {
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
    end_ = saved.bytes;
    appendable_ = true;
    return {};
}

bool StateStore::TakeBack(size_t at, size_t written_to) {
    // The file back to its size, and zeros again where the record went.
    const std::string zeros(std::min(written_to, end_) - std::min(at, end_), '\0');
    size_t done = 0;
    return ftruncate(fd_, static_cast<off_t>(end_)) == 0 && WriteAllAt(fd_, zeros, at, done) &&
           fdatasync(fd_) == 0;
}

bool StateStore::Record(const StateChange &change, const std::function<PersistentState()> &whole,
                        std::string &error) {
    std::string bytes = EncodeChange(change);
    const size_t record = bytes.size();
    if (fd_ < 0 && appendable_ && !OpenForJournal())
        appendable_ = false;
    if (fd_ < 0 || journal_ + record > JournalBudget(snapshot_, journal_floor_)) {
        error = Compact(whole());
        return error.empty();
    }
    // After the record, more than a longest record of zeros stays: a write into them that never
    // completed is then told from damage (TornInPlace). Short of that, the file grows by a chunk
    // of zeros in the same write.
    const size_t at = snapshot_ + journal_;
    size_t end = end_;
    if (at + record + kLongestRecord >= end_) {
        end = at + record + kJournalChunk;
        bytes.resize(end - at, '\0');
    }
    size_t done = 0;
    if (WriteAllAt(fd_, bytes, at, done) && fdatasync(fd_) == 0) {
        journal_ += record;
        end_ = end;
        return true;
    }
    error = std::string("cannot write ") + path_ + ": " + std::strerror(errno ? errno : EIO);
    // Take the part record back; if even that fails, the next change writes the file anew.
    if (!TakeBack(at, at + std::max(done, record))) {
        CloseFile();
        appendable_ = false;
    }
    return false;
}

} // namespace vmodule
