// A file of the program's own (settings, template list, temporary image) that could not be
// written is said, never passed over: in the info area in the failure colour (and so in the
// operation log while it is on) and on standard error.
#pragma once

#include <QString>

namespace pb {

class BenchDisplay;

// reason names the file and the cause. Callable from a worker.
void ReportWriteFailure(BenchDisplay &display, const QString &reason);

// The first failed write of a step, reported when the step ends (on every way out, after the
// step's own result text, so that the failure is what the info area keeps).
class WriteFailureReport {
  public:
    explicit WriteFailureReport(BenchDisplay &display) : display_(display) {}
    WriteFailureReport(const WriteFailureReport &) = delete;
    WriteFailureReport &operator=(const WriteFailureReport &) = delete;
    ~WriteFailureReport() {
        if (!error.isEmpty())
            ReportWriteFailure(display_, error);
    }
    QString error;

  private:
    BenchDisplay &display_;
};

} // namespace pb
