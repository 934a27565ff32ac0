// The --state file: a versioned binary image of PersistentState with a CRC-32 at its end.
// Saving writes a temporary file in the same folder, syncs it and renames it over the old
// one, so a module killed at any moment leaves either the old or the new file, never a mix.
#pragma once

#include <string>

#include "module_state.h"

namespace vmodule {

// The largest state file a library of `capacity` pages gives: every page held, each at the
// longest template a module stores (a version 2 file).
size_t MaxStateBytes(uint32_t capacity);

// Loads `path` into `state`. Only a regular file is read (a FIFO, a folder or a device is
// refused without waiting on it), and no more than MaxStateBytes(capacity). Returns an empty string
// on success, else a message that says what is wrong. `capacity` bounds the page ids the file may
// hold.
std::string LoadState(const std::string &path, uint32_t capacity, PersistentState &state);

// Writes the whole state atomically. Returns an empty string on success, else the reason.
std::string SaveState(const std::string &path, const PersistentState &state);

// Serialised form, exposed for the unit tests.
std::string EncodeState(const PersistentState &state);
std::string DecodeState(const std::string &bytes, uint32_t capacity, PersistentState &state);

} // namespace vmodule
