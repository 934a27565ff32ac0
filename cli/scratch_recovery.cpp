/*
 * Keeps the former contents of notepad pages in a small text file, so that a page left holding the
 * test pattern by a killed run can be restored. Each line is a page number, a blank and the page's
 * text. Keeping, forgetting and looking up all take the file lock before they read, and hold it
 * until any write is done. Lookup recognises a page by comparing what it holds now with the
 * pattern derived from each kept entry.
 */
#include "scratch_recovery.h"

#include "baud_cache.h"
#include "file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr size_t kMaxKept = 64; // pages of runs killed long ago are dropped beyond this many
constexpr size_t kMaxFileBytes = 16 * 1024;
constexpr int kLastNotepadPage = 15;

struct Kept {
    int page;
    ScratchPage old;
};

std::string Folder() {
    const std::string baud = BaudCachePath();
    return baud.substr(0, baud.rfind('/'));
}

// Holds the lock file beside the recovery file while it lives: the read, change and write of
// one process are not interleaved with another's.
class FileLock {
  public:
    FileLock() {
        // Makes the last two folder levels if missing. The results are not checked, since the
        // folders usually exist; without them the open below fails.
        const std::string folder = Folder();
        ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        fd_ = ::open((ScratchRecoveryPath() + ".lock").c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Waits until another process holding the lock lets go.
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        // Closing the descriptor also releases the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice and release the lock early.
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

  private:
    int fd_ = -1;
};

// The notepad text of a page without its last blank: what `notepad-write --hex` takes.
std::string PageText(const ScratchPage &page) {
    std::string text = benchcore::FormatNotepadText(page);
    text.pop_back();
    return text;
}

bool ParseLine(const std::string &line, Kept &kept) {
    const size_t blank = line.find(' ');
    // The number must be one or two digits right before the first blank: "7 ..." and "15 ..."
    // pass, "-1 ..." and "007 ..." do not.
    if (blank == std::string::npos || blank == 0 || blank > 2 ||
        line.find_first_not_of("0123456789") < blank)
        return false;
    const int page = std::atoi(line.substr(0, blank).c_str());
    const std::string text = line.substr(blank + 1);
    // Every value given: a line cut short is no page's contents.
    if (page > kLastNotepadPage || text.size() != PageText(kept.old).size() ||
        benchcore::ParseNotepadText(text, kept.old) != benchcore::NotepadParse::Ok)
        return false;
    kept.page = page;
    return true;
}

std::vector<Kept> ReadKept() {
    std::vector<Kept> all;
    std::vector<uint8_t> bytes;
    std::string error;
    // A file that cannot be read counts as no entries, as on the first run.
    if (!ReadWholeFile(ScratchRecoveryPath(), kMaxFileBytes, bytes, error))
        return all;
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    Kept kept{};
    // Lines that do not parse are skipped, and so disappear when the file is next written.
    while (std::getline(lines, line))
        if (ParseLine(line, kept))
            all.push_back(kept);
    return all;
}

bool WriteKept(const std::vector<Kept> &all) {
    std::string text;
    for (const Kept &kept : all)
        text += std::to_string(kept.page) + " " + PageText(kept.old) + "\n";
    // No entries means no file; one already gone counts as success.
    if (all.empty())
        return ::unlink(ScratchRecoveryPath().c_str()) == 0 || errno == ENOENT;
    std::string error;
    return WriteWholeFile(ScratchRecoveryPath(), std::vector<uint8_t>(text.begin(), text.end()),
                          error);
}

bool Same(const Kept &kept, int page, const ScratchPage &old) {
    return kept.page == page && kept.old == old;
}

} // namespace

// Flips every bit, so 0x0F becomes 0xF0. The pattern differs from the old contents in each byte,
// and applying it twice gives them back.
ScratchPage ScratchPattern(const ScratchPage &old) {
    ScratchPage pattern;
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(~old[i]);
    return pattern;
}

bool KeepScratchContents(int page, const ScratchPage &old) {
    FileLock lock;
    std::vector<Kept> all = ReadKept();
    // The new entry goes first and an equal older one is dropped, so the file runs from newest to
    // oldest and the limit cuts off the oldest. False means the contents were not stored.
    std::vector<Kept> kept{{page, old}};
    for (const Kept &entry : all)
        if (!Same(entry, page, old) && kept.size() < kMaxKept)
            kept.push_back(entry);
    return WriteKept(kept);
}

void ForgetScratchContents(int page, const ScratchPage &old) {
    FileLock lock;
    std::vector<Kept> all = ReadKept();
    std::vector<Kept> kept;
    for (const Kept &entry : all)
        if (!Same(entry, page, old))
            kept.push_back(entry);
    // The file is rewritten only if an entry was removed.
    if (kept.size() != all.size())
        WriteKept(kept);
}

std::optional<ScratchPage> KeptScratchContents(int page, const ScratchPage &now) {
    FileLock lock;
    // Page number and full pattern must both match. A page since rewritten with something else
    // gives nullopt, so old contents are not offered over newer ones.
    for (const Kept &entry : ReadKept())
        if (entry.page == page && ScratchPattern(entry.old) == now)
            return entry.old;
    return std::nullopt;
}

std::string ScratchRecoveryPath() {
    return Folder() + "/cli-scratch";
}

} // namespace cli
