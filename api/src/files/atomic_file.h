// Writing a whole file so that readers see either the old contents or all of the new ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Writes data to a new file beside path and renames it over path. An existing regular file is
// replaced (its permission bits kept); a symbolic link at path is replaced by the new file itself,
// so the file it points to is never written. Fails, leaving path and the folder as they were,
// when the folder cannot take the file, when path is an existing non-regular file or one the
// caller may not write, or when any write fails. The file and then its folder are synced, so the
// new file survives a power cut; false also when the folder cannot be synced after the rename
// (the new file is then in place, but a cut may take it back).
bool WriteFileAtomically(const char *path, const uint8_t *data, size_t size);

} // namespace vantor
