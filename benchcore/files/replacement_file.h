// Writing a whole file by the system's one rule for paths it writes: the new contents go to a new
// file beside the path, which is renamed onto the path when complete. So a reader (or a crash)
// sees the old file or the whole new one, and a symbolic link at the path is replaced by the new
// file itself: the file the link pointed to, maybe another user's, is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace benchcore {

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;
    ~ReplacementFile() { discard(); }

    // Creates the new file beside path. Refused when path is a folder, FIFO, device or socket,
    // or an existing regular file the user may not write; failed when the folder takes no file.
    // An existing regular file's permission bits carry over; a new file gets 0666 less the umask.
    bool open(const std::string &path);
    bool write(const void *data, size_t size);
    // Syncs the new file, renames it onto the path and syncs the folder, so that the new file
    // survives a power cut. False when any step fails; after a failed folder sync the new file
    // is in place but may be lost to a cut.
    bool commit();
    // Removes the new file; the path stays as it was.
    void discard();

    // Why the last step failed, in English, naming the path.
    const std::string &error() const { return error_; }

  private:
    bool fail(const std::string &what);
    std::string path_, temp_, error_;
    int fd_ = -1;
    bool ok_ = false;
};

// Syncs the folder itself (its entries: new names, renames and removals in it).
bool SyncFolder(const std::string &folder);

// Syncs the folder that holds path. A rename into the folder (or a new name in it) survives a
// power cut only once the folder is synced: a writer that renames by other means (QSaveFile)
// calls this after its commit.
bool SyncFolderOf(const std::string &path);

// The whole of data as the file at path, by the rule above.
bool ReplaceFile(const std::string &path, const std::vector<uint8_t> &data, std::string &error);

// Appends data to the regular file at path, creating it with `mode` (less the umask) when
// missing. A symbolic link at the path is refused, never followed, and so is anything but a
// regular file; the open does not block on a FIFO.
bool AppendToFile(const std::string &path, const void *data, size_t size, mode_t mode);

} // namespace benchcore
