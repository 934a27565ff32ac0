// The module's flash: its state file, kept up to date change by change. A change is written to
// the file's journal and synced before the module answers (a page stored costs a page written,
// not the whole library). The journal is written in place into zeros the file already holds:
// the sync then writes the record's blocks and flushes the disk, with no change to the file's
// size to commit, which costs about two thirds of a sync that grows the file. When the journal
// has grown as large as its snapshot, the file is written anew from the whole state. A killed
// module, or a power cut, leaves a file that loads with every acknowledged change.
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
    // True when the file is one snapshot, whole, without a journal or zeros after it, that this
    // store can write its journal to.
    bool Compacted() const { return journal_ == 0 && appendable_ && end_ == snapshot_; }

  private:
    bool OpenForJournal();
    void CloseFile();
    // Puts the zeros back over a record whose write failed; false when that failed too.
    bool TakeBack(size_t at, size_t written_to);

    std::string path_;
    uint32_t capacity_;
    size_t journal_floor_;
    StateFileShape loaded_;
    bool appendable_ = false; // the file on disk is the one loaded (or written), whole
    int fd_ = -1;
    size_t snapshot_ = 0, journal_ = 0;
    size_t end_ = 0; // the file's size: snapshot, journal and the zeros after it
};

} // namespace vmodule
