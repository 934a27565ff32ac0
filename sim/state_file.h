// The --state file: a snapshot, then a journal of the changes since.
//
// The snapshot is a versioned binary image of PersistentState with a CRC-32 at its end. It is
// written whole to a temporary file in the same folder, synced, renamed over the old one and the
// folder synced, so a module killed (or a power cut) at any moment leaves the old or the new file.
// Each later change is one journal record (length, payload, CRC-32), synced before the module
// answers. The records are written in place into zeros the file already holds, so that the sync
// writes data only: the file grows (record and a chunk of zeros in one write) only when no more
// zeros than the longest record would be left after a record. The journal ends where only zeros
// follow; a record cut short by the end of the file, or an invalid one with only zeros from one
// longest record after its start on (a write into the zeros that never completed), was never
// acknowledged and is skipped. When the journal has grown to the
// snapshot's size the file is written anew.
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
// A journal record's frame (its length and CRC-32), and the longest record: a page of the longest
// template a module stores.
constexpr size_t kRecordFrame = 4 + 4;
constexpr size_t kLongestRecord =
    kRecordFrame + 1 /* kind */ + 4 /* page */ + 4 /* length */ + kLongTemplate;
// The zeros the file grows by when the journal needs room: a hundred records and more.
constexpr size_t kJournalChunk = size_t{64} << 10;
// The largest state file of that capacity: the largest snapshot with a full journal and the
// zeros after it.
size_t MaxStateBytes(uint32_t capacity);

// What a loaded file consists of.
struct StateFileShape {
    size_t snapshot_bytes = 0, journal_bytes = 0; // the journal's whole records
    size_t file_bytes = 0;                        // with the zeros after the journal
    bool torn = false; // a record that never completed at the end: the file is written anew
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

// Writes all of `bytes` at offset `at`, again after a short write or a signal; `done` says how
// far it came. False on an error.
bool WriteAllAt(int fd, const std::string &bytes, size_t at, size_t &done);

// Serialised forms, exposed for the store and the unit tests: a snapshot, and a journal record.
std::string EncodeState(const PersistentState &state);
std::string EncodeChange(const StateChange &change);
std::string DecodeState(const std::string &bytes, uint32_t capacity, PersistentState &state,
                        StateFileShape *shape = nullptr);

} // namespace vmodule
