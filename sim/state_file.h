// The --state file: a snapshot, then a journal of the changes since.
//
// The snapshot is a versioned binary image of PersistentState with a CRC-32 at its end. It is
// written whole to a temporary file in the same folder, synced, renamed over the old one and the
// folder synced, so a module killed (or a power cut) at any moment leaves the old or the new file.
// Each later change is appended as one journal record (length, payload, CRC-32) and synced before
// the module answers; a record cut short by the end of the file was never acknowledged and is
// skipped. When the journal has grown to the snapshot's size the file is written anew.
#pragma once

#include <string>
#include <sys/types.h>

#include "module_state.h"

namespace vmodule {

// The largest snapshot of a library of `capacity` pages: every page held, each at the longest
// template a module stores (a version 2 file).
size_t MaxSnapshotBytes(uint32_t capacity);
// How far the journal may grow behind a snapshot of that many bytes before the file is written
// anew: as far as the snapshot, and at least `least` (kJournalFloor for the module).
constexpr size_t kJournalFloor = size_t{1} << 20;
size_t JournalBudget(size_t snapshot_bytes, size_t least = kJournalFloor);
// The largest state file of that capacity: the largest snapshot with a full journal.
size_t MaxStateBytes(uint32_t capacity);

// What a loaded file consists of.
struct StateFileShape {
    size_t snapshot_bytes = 0, journal_bytes = 0; // the journal's whole records
    bool torn = false;                            // a record cut short at the end
    dev_t device = 0;
    ino_t inode = 0;
};

// Loads `path` into `state`. Only a regular file is read (a FIFO, a folder or a device is
// refused without waiting on it), and no more than MaxStateBytes(capacity). Returns an empty string
// on success, else a message that says what is wrong. `capacity` bounds the page ids the file may
// hold.
std::string LoadState(const std::string &path, uint32_t capacity, PersistentState &state,
                      StateFileShape *shape = nullptr);

// A snapshot just written: its descriptor, open for the journal, and its size.
struct SavedFile {
    int fd = -1;
    size_t bytes = 0;
};

// Writes the whole state (a snapshot, no journal) atomically. Returns an empty string on success,
// else the reason. With `saved`, the new file stays open there for appending.
std::string SaveState(const std::string &path, const PersistentState &state,
                      SavedFile *saved = nullptr);

// Serialised forms, exposed for the store and the unit tests: a snapshot, and a journal record.
std::string EncodeState(const PersistentState &state);
std::string EncodeChange(const StateChange &change);
std::string DecodeState(const std::string &bytes, uint32_t capacity, PersistentState &state,
                        StateFileShape *shape = nullptr);

} // namespace vmodule
