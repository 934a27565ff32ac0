// The module's flash: its state file, kept up to date change by change. A change is appended to
// the file's journal and synced (a page stored costs a page written, not the whole library);
// when the journal has grown as large as its snapshot, the file is written anew from the whole
// state. A killed module, or a power cut, leaves a file that loads with every acknowledged change.
#pragma once

#include <functional>
#include <string>

#include "state_file.h"

namespace vmodule {

class StateStore {
  public:
    // `journal_floor`: the journal's least budget (JournalBudget); tests make it small, so that the
    // file is written anew often.
    StateStore(std::string path, uint32_t capacity, size_t journal_floor = kJournalFloor)
        : path_(std::move(path)), capacity_(capacity), journal_floor_(journal_floor) {}
    ~StateStore();
    StateStore(const StateStore &) = delete;
    StateStore &operator=(const StateStore &) = delete;

    // Loads the file into `state`, or creates it holding `state` when there is none. Returns an
    // empty string on success, else the reason.
    std::string Open(PersistentState &state);
    // Writes one change (already made in `whole`) durably; false when the write failed.
    bool Record(const StateChange &change, const std::function<PersistentState()> &whole,
                std::string &error);
    // Writes the whole state anew, with an empty journal; done at a clean stop.
    std::string Compact(const PersistentState &state);
    size_t JournalBytes() const { return journal_; }
    // True when the file is one snapshot, whole, that this store can append to.
    bool Compacted() const { return journal_ == 0 && appendable_; }

  private:
    bool OpenForAppend();
    void CloseFile();

    std::string path_;
    uint32_t capacity_;
    size_t journal_floor_;
    StateFileShape loaded_;
    bool appendable_ = false; // the file on disk is the one loaded (or written), whole
    int fd_ = -1;
    size_t snapshot_ = 0, journal_ = 0;
};

} // namespace vmodule
