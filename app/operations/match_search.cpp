/*
 * Compares a live finger with stored templates on a worker: once against the selected page, once
 * against the library, or repeatedly until a stop, a failure or a counted total ends the run. The
 * Start functions read the selection, options and capacity first and hand copies to StartWorker.
 * The worker captures through TakeLiveFinger, which leaves the features in buffer 1; PSMatch then
 * compares them with the template loaded into buffer 2, while RunSearch looks them up in the
 * library. Most texts go through a Reporter, which knows whether a stopped run must stay silent.
 */
#include "match_search.h"

#include "../shell/control_ids.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "capture_steps.h"

#include <chrono>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// Lowest score that passes a match: 50 passes, 49 is denied even though PSMatch itself returned 0.
constexpr int kPassScore = 50;
// Searches after which a counted continuous run ends and shows its totals.
constexpr int kCountedSearches = 10;

// Starts counting when it is constructed, so its place in the code sets what is measured. The
// steady clock keeps the result free of changes to the system time.
struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int elapsedMs() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
};

// Shows a worker's text; in the continuous search nothing follows Cancel's own text.
struct Reporter {
    // Both references point at objects of the running worker, so a Reporter must not outlive the
    // worker's function.
    OperationContext &context;
    WorkerRun &run;
    bool continuous;
    void operator()(const QString &chinese, const QString &english, int success) const {
        if (continuous)
            ShowUnlessStopped(context, run, chinese, english, success);
        else
            context.display.ShowMessage(chinese, english, success);
    }
};

// Captures the live finger and extracts its features into buffer 1. False when the operation
// ends here (its message, if any, already shown).
bool TakeLiveFinger(OperationContext &context, ModuleLink &link, WorkerRun &run, bool showImage,
                    bool search, const Reporter &report) {
    // Polls until an image is taken. A nonzero code that is not a link failure, such as one for no
    // finger on the sensor, just leads to another try, so the wait has no time limit of its own.
    int code = PSGetImage(link.handle(), link.address());
    while (code != 0) {
        code = PSGetImage(link.handle(), link.address());
        // The stop is tested before the link failure, so a cancelled wait ends without an error
        // text. An image taken in the same round is dropped too.
        if (run.stopRequested())
            return false;
        if (IsLinkFailure(code)) {
            report(ResultText(code), ResultText(code), 0);
            return false;
        }
    }
    if (showImage) {
        report(Utf8("图像录入成功! \r\n正在上传..."), "Get Image Success!\r\nImage transfering...",
               1);
        // The picture is uploaded before the features are extracted, so a failed upload ends the
        // operation without a match or search.
        code = UploadAndShowImage(context, link, &run, false);
        if (code != 0) {
            report(ResultText(code), ResultText(code), 0);
            return false;
        }
        // The continuous worker goes on to its next finger after this, so saving is enabled here,
        // once an image has arrived, and not left to the end of the run.
        if (report.continuous)
            context.display.EnableSaveImage();
    } else {
        report(Utf8("图像录入成功!"), "Success to get image!", 1);
    }
    if (search)
        report(Utf8("图像录入成功,搜索中..."), "Success to enroll,Searching...", 1);
    // Works on the image PSGetImage left in the module. Buffer 1 is what PSMatch and RunSearch use
    // next; buffer 2 stays untouched because StartMatch keeps the stored template there.
    code = PSGenChar(link.handle(), link.address(), 1);
    if (code != 0) {
        report(ResultText(code), ResultText(code), 0);
        return false;
    }
    return true;
}

// Searches the library from page 0 over capacity pages for the features in buffer 1, so
// TakeLiveFinger must have succeeded first. Returns the library's code; pageId and score are meant
// for use when it is 0, while elapsedMs is set either way.
int RunSearch(ModuleLink &link, int capacity, bool highSpeed, int *pageId, int *score,
              int *elapsedMs) {
    // Started right before the library call, so the wait for the finger, the upload and the
    // extraction are not part of the time shown.
    const Timer timer;
    const int code =
        highSpeed ? PSHighSpeedSearch(link.handle(), link.address(), 1, 0, capacity, pageId, score)
                  : PSSearch(link.handle(), link.address(), 1, 0, capacity, pageId, score);
    *elapsedMs = timer.elapsedMs();
    return code;
}

} // namespace

void StartMatch(OperationContext &context) {
    if (context.session.Operations().SelectDevice() == nullptr)
        return;
    // Read before the worker starts, so a later click in the list cannot change which template
    // this run compares. A negative id means that no row is selected.
    const int pageId = context.display.SelectedPageId();
    if (pageId < 0) {
        context.display.ShowMessage(Utf8("先请选定要比对的模板! ×"),
                                    "Please select the template first. ", 0);
        return;
    }
    const bool showImage = context.options.showImage;
    // The context, page id and option are captured by value, because the worker must not depend on
    // this function's locals.
    context.session.Operations().StartWorker(
        [context, pageId, showImage](ModuleLink &link, WorkerRun &run) mutable {
            const Reporter report{context, run, false};
            context.display.ShowLogo();
            // The template is loaded before the finger is asked for, so a page that cannot be
            // loaded ends the run at once.
            int code = PSLoadChar(link.handle(), link.address(), 2, pageId);
            if (code != 0) {
                context.display.ShowInfo(ResultText(code), 0);
                return std::optional<OperationResult>();
            }
            report(Utf8("请将手指平放在传感器上..."), "Please put your finger to sensor...", 1);
            if (!TakeLiveFinger(context, link, run, showImage, false, report))
                return std::optional<OperationResult>();
            int score = 0;
            const Timer timer;
            code = PSMatch(link.handle(), link.address(), &score);
            const int elapsed = timer.elapsedMs();
            // Passing needs both a zero code and a sufficient score. With code 0 and score 49 the
            // text is "Deny!" and still shows the score.
            if (code == 0 && score >= kPassScore)
                report(Utf8("比对通过!   FingerID=%1\r\n用时: %2 毫秒.\r\n得分: %3")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       QString("Pass!   FingerID=%1\r\nTime used: %2 ms\r\nScore: %3")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       1);
            else
                report(Utf8("比对失败!   FingerID=%1\r\n用时: %2 毫秒.\r\n得分: %3")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       QString("Deny!   FingerID=%1\r\nTime used: %2 ms\r\nScore: %3")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       0);
            return std::optional<OperationResult>();
        });
}

void StartSearch(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const bool showImage = context.options.showImage;
    // Copied out of the device entry, so the worker needs no pointer to it.
    const int capacity = device->libraryCapacity;
    context.session.Operations().StartWorker([context, showImage,
                                              capacity](ModuleLink &link, WorkerRun &run) mutable {
        const Reporter report{context, run, false};
        context.display.ShowLogo();
        report(Utf8("请将手指平放在传感器上..."), "Please put your finger to sensor...", 1);
        if (!TakeLiveFinger(context, link, run, showImage, true, report))
            return std::optional<OperationResult>();
        int pageId = 0, score = 0, elapsed = 0;
        if (RunSearch(link, capacity, false, &pageId, &score, &elapsed) == 0)
            report(Utf8("找到相同手指! √  FingerID=%1\r\n用时: %2 毫秒.\r\n得分: %3")
                       .arg(pageId)
                       .arg(elapsed)
                       .arg(score),
                   QString::fromUtf8("Find same finger! √  FingerID=%1\r\nTime used: %2 "
                                     "ms\r\nScore: %3")
                       .arg(pageId)
                       .arg(elapsed)
                       .arg(score),
                   1);
        else
            report(
                Utf8("没有找到相同的手指!  × \r\n用时: %1 毫秒.\r\n").arg(elapsed),
                QString::fromUtf8("Not Find same finger!  × \r\nTime used: %1 ms\r\n").arg(elapsed),
                0);
        return std::optional<OperationResult>();
    });
}

void StartContinuousSearch(OperationContext &context, bool highSpeed) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    // Set before the worker starts, because the worker takes the search kind from the session and
    // not from a captured value.
    context.session.SetUseHighSpeedSearch(highSpeed);
    const bool showImage = context.options.showImage;
    const int capacity = device->libraryCapacity;
    context.session.Operations().StartWorker([context, showImage,
                                              capacity](ModuleLink &link, WorkerRun &run) mutable {
        const Reporter report{context, run, true};
        // These totals belong to one run; a new continuous search starts again from zero.
        int counted = 0, found = 0, missed = 0;
        report(Utf8(">>请将手指平放在传感器上..."), ">>Please put your finger to sensor...", 1);
        context.display.ShowLogo();
        for (;;) {
            if (run.stopRequested())
                break;
            // False covers a stop as well as a failure, so either one ends the whole run and not
            // just this round.
            if (!TakeLiveFinger(context, link, run, showImage, true, report))
                break;
            int pageId = 0, score = 0, elapsed = 0;
            // The search kind is read again each round, so a change in the session takes effect
            // from the next search on.
            const int code = RunSearch(link, capacity, context.session.UseHighSpeedSearch(),
                                       &pageId, &score, &elapsed);
            if (code == 0)
                report(Utf8("找到相同手指! √  FingerID=%1\r\n用时: %2 毫秒.\t得分: "
                            "%3\r\n>>请将手指平放在传感器上...")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       QString::fromUtf8("Find same finger! √  FingerID=%1\r\nTime used: %2 "
                                         "ms\tScore: %3\r\n>>Please put your finger to sensor...")
                           .arg(pageId)
                           .arg(elapsed)
                           .arg(score),
                       1);
            else
                report(
                    Utf8("没有找到相同的手指!  × \r\n用时: %1 毫秒.\r\n>>请将手指平放在传感器上...")
                        .arg(elapsed),
                    QString::fromUtf8("Not Find same finger!  × \r\nTime used: %1 ms.\r\n>>Please "
                                      "put your finger to sensor...")
                        .arg(elapsed),
                    0);
            // The switch is also read each round, so only searches made while it is on are
            // counted. For example, 7 hits and 3 misses give counted = 10, show "Succ : 7   Failed
            // : 3" and end the run; with the switch off the loop has no such limit.
            if (context.session.switches().ConSearchCounting.load()) {
                ++counted;
                ++(code == 0 ? found : missed);
                if (counted == kCountedSearches) {
                    const QString statistics =
                        QString("Succ : %1   Failed : %2").arg(found).arg(missed);
                    report(statistics, statistics, 1);
                    break;
                }
            }
        }
        return std::optional<OperationResult>();
    });
}

} // namespace pb
