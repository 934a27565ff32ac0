// A report folder that is whole or absent. The files are written into a new folder beside the
// report's path (".NAME.new-XXXXXX", made with the user's umask) and, when all are written and
// synced, the new folder takes the path's place in one step (an existing report is exchanged
// with it atomically and then removed). A reader, a crash or a kill -9 therefore finds the old
// report or the whole new one at the path, never a mix of the two; a kill leaves at most a
// hidden folder beside it, which the next report into the same path removes.
#pragma once

#include <string>

namespace benchcore::evaluation {

// Before any slow work: the path is a folder or can become one, and its parent takes new
// folders. False with a reason.
bool CheckReportFolder(const std::string &path, std::string &error);

class ReportFolder {
  public:
    ReportFolder() = default;
    ReportFolder(const ReportFolder &) = delete;
    ReportFolder &operator=(const ReportFolder &) = delete;
    ~ReportFolder() { Discard(); }

    // Makes the new folder beside path (and path's missing parents).
    bool Begin(const std::string &path, std::string &error);
    // Where the files go until Commit.
    const std::string &Staging() const { return staging_; }
    // Writes one whole file into the new folder.
    bool Add(const std::string &fileName, const std::string &text, std::string &error);
    // Syncs the new folder, puts it in the path's place and syncs the parent folder, so that the
    // new report survives a power cut. False when a step fails; after a failed sync of the parent
    // the new report is in place but may be lost to a cut.
    bool Commit(std::string &error);
    // Removes the new folder and what it holds; the path stays as it was.
    void Discard();

  private:
    std::string path_, staging_;
};

} // namespace benchcore::evaluation
