/*
 * Builds a report in a hidden folder beside its final path and renames the complete folder into
 * place. Begin has to succeed before Add and Commit, which both work on the folder it made. A
 * non-empty staging_ means that the object still owns a folder, which Discard, also run by the
 * destructor, removes. CheckReportFolder goes through the same parent check and the same folder
 * maker as Begin, so it tries what the real run will need.
 */
#include "evaluation/report_folder.h"

#include "files/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace benchcore::evaluation {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kFolderMode = 0777; // less the umask

// Reads errno, so call it before any other library call can overwrite the value.
std::string Reason() {
    return std::strerror(errno);
}

// A bare name such as "run1" has an empty parent path; "." gives the callers a folder they can
// open and sync.
fs::path Parent(const fs::path &path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// "out/run1" with kind "new" gives ".run1.new-". RemoveLeftovers matches on the same prefix that
// MakeUniqueFolder extends, so both must keep using this function.
std::string HiddenPrefix(const fs::path &path, const char *kind) {
    return "." + path.filename().string() + "." + kind + "-";
}

// A new folder named prefix + a unique suffix, made with the umask (mkdtemp would make it 0700).
bool MakeUniqueFolder(const fs::path &parent, const std::string &prefix, std::string &made,
                      std::string &error) {
    // The process id separates processes, the counter separates calls and threads within one, and
    // the ticks help when a process id is reused.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%d-%u-%llx", int(::getpid()), counter++,
                      static_cast<unsigned long long>(ticks));
        const std::string candidate = (parent / (prefix + suffix)).string();
        if (::mkdir(candidate.c_str(), kFolderMode) == 0) {
            made = candidate;
            return true;
        }
        // Only a name already taken is worth another attempt; other errors, such as a missing
        // permission, end the loop at once.
        if (errno != EEXIST) {
            error = "cannot write into '" + parent.string() + "': " + Reason();
            return false;
        }
    }
    error = "cannot make a new folder in '" + parent.string() + "'";
    return false;
}

// Removes the hidden folders that a killed run left beside path.
void RemoveLeftovers(const fs::path &path) {
    std::error_code ec;
    const std::string fresh = HiddenPrefix(path, "new"), old = HiddenPrefix(path, "old");
    for (fs::directory_iterator it(Parent(path), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(fresh, 0) == 0 || name.rfind(old, 0) == 0) {
            // A separate error code, so that one folder that cannot be removed does not end the
            // loop through ec.
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

bool ParentReady(const fs::path &path, std::string &error) {
    std::error_code ec;
    // The status of the path itself, not of a link's target: a symbolic link is refused even when
    // it leads to a folder.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        error = "the report folder '" + path.string() + "' is not a folder";
        return false;
    }
    const fs::path parent = Parent(path);
    // The result in ec is not looked at, because the is_directory test below decides, whether the
    // parent was just made or existed before.
    fs::create_directories(parent, ec);
    if (!fs::is_directory(parent, ec)) {
        error = "cannot make the report folder '" + path.string() + "': '" + parent.string() +
                "' is not a folder";
        return false;
    }
    return true;
}

} // namespace

bool CheckReportFolder(const std::string &path, std::string &error) {
    if (path.empty()) {
        error = "the report folder needs a name";
        return false;
    }
    if (!ParentReady(path, error))
        return false;
    // A folder made and removed again: the only sure test that the report can be put there.
    std::string probe;
    if (!MakeUniqueFolder(Parent(path), HiddenPrefix(path, "new"), probe, error)) {
        error = "cannot write the report folder '" + path + "': " + error;
        return false;
    }
    ::rmdir(probe.c_str());
    return true;
}

bool ReportFolder::Begin(const std::string &path, std::string &error) {
    Discard();
    if (!ParentReady(path, error))
        return false;
    // Must come before the new folder is made: that one carries the same prefix and would be
    // removed too.
    RemoveLeftovers(path);
    path_ = path;
    return MakeUniqueFolder(Parent(path), HiddenPrefix(path, "new"), staging_, error);
}

bool ReportFolder::Add(const std::string &fileName, const std::string &text, std::string &error) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return ReplaceFile((fs::path(staging_) / fileName).string(), bytes, error);
}

bool ReportFolder::Commit(std::string &error) {
    // The contents reach the disk before the rename; otherwise a power cut could leave the path
    // naming an incomplete report.
    if (!SyncFolder(staging_)) {
        error = "cannot write the report folder '" + path_ + "': " + Reason();
        return false;
    }
    std::error_code ec;
    // A plain rename cannot replace a folder that holds files, so an existing report needs the
    // exchange, which leaves the old one at the staging name.
    const bool replacing = fs::is_directory(fs::symlink_status(path_, ec));
    if (!replacing) {
        if (::rename(staging_.c_str(), path_.c_str()) != 0) {
            error = "cannot put the report at '" + path_ + "': " + Reason();
            return false;
        }
    } else if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) !=
               0) {
        // A file system without the exchange: the old report steps aside first.
        std::string aside;
        // Made and removed at once just to obtain a free name that the old report can be renamed
        // to.
        if (!MakeUniqueFolder(Parent(path_), HiddenPrefix(path_, "old"), aside, error))
            return false;
        ::rmdir(aside.c_str());
        if (::rename(path_.c_str(), aside.c_str()) != 0 ||
            ::rename(staging_.c_str(), path_.c_str()) != 0) {
            error = "cannot put the report at '" + path_ + "': " + Reason();
            return false;
        }
        // From here staging_ names the old report, as after an exchange, so the removal below
        // serves both ways.
        staging_ = aside;
    }
    // Only the parent's sync makes the new report's place survive a power cut.
    const bool placed = SyncFolder(Parent(path_).string());
    // Kept as text now, because remove_all may change errno before the message is built.
    const std::string reason = placed ? "" : Reason();
    // What is at the staging name now is the old report, if any.
    if (replacing)
        fs::remove_all(staging_, ec);
    // Cleared even when the parent's sync failed: the report is in place and Discard has nothing
    // left to remove.
    staging_.clear();
    if (!placed) {
        error = "cannot sync the folder of the report '" + path_ + "': " + reason;
        return false;
    }
    return true;
}

void ReportFolder::Discard() {
    if (staging_.empty())
        return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    staging_.clear();
}

} // namespace benchcore::evaluation
