// match and search: one live finger goes into character buffer 1 and is compared with one
// stored template (loaded into buffer 2) or searched for in the library.
#include "commands.h"

#include "exit_codes.h"
#include "finger_wait.h"
#include "language.h"
#include "stop_request.h"

#include <chrono>
#include <cstdio>

namespace cli {

namespace {

constexpr long long kMaxRepeat = 100000;

// Both commands prepare the module's side first, then call TakeLiveFinger to put the live features
// into buffer 1, and only then start the clock around the one comparing call. A match reads both
// buffers, so the stored template loaded into buffer 2 has to survive the wait for the finger. The
// figures go into the report before a failure is raised, so a denied match still shows its score
// and time. The score below is the lowest that passes.
constexpr int kPassScore = 50;

// Waits for the finger and extracts its features into buffer 1; false with the report filled.
bool TakeLiveFinger(ModuleSession &module, Report &report, double timeout) {
    Notice(Pick("请将手指放在传感器上...", "Please put your finger on the sensor..."));
    // Any code but 0 means there is no usable finger, so extraction is not tried.
    FingerWait wait = WaitForFinger(module, FingerWaitKind::Identify, timeout);
    if (wait.code != 0) {
        ReportFingerWait(report, wait, timeout);
        return false;
    }
    // The buffer number must stay 1: RunMatch already holds the stored template in buffer 2, and
    // RunSearch names buffer 1 in its search call.
    int r = PSGenChar(module.handle(), module.address(), 1);
    if (r != 0) {
        FailWithResult(report, r, "feature extraction failed");
        return false;
    }
    return true;
}

// The steady clock is used because changes to the system time do not affect it. The cast drops
// fractions, so 12.9 ms is given as 12.
long long Milliseconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 from)
        .count();
}

// --repeat N: N searches of the finger on the sensor, each counted as found or not (as the
// continuous search counts them); a broken link or a stop ends the series.
void SearchRepeatedly(CommandContext &ctx, ModuleSession &module, int start, int count, bool fast,
                      int repeat, double timeout) {
    int found = 0, notFound = 0;
    for (int i = 0; i < repeat; ++i) {
        Notice(Pick("请将手指放在传感器上...", "Please put your finger on the sensor..."));
        FingerWait wait = WaitForFinger(module, FingerWaitKind::Identify, timeout);
        if (wait.code != 0) {
            ReportFingerWait(ctx.report, wait, timeout);
            return;
        }
        int r = PSGenChar(module.handle(), module.address(), 1);
        int page = 0, score = 0;
        if (r == 0)
            r = (fast ? PSHighSpeedSearch : PSSearch)(module.handle(), module.address(), 1, start,
                                                      count, &page, &score);
        if (LinkFailure(r)) {
            FailWithResult(ctx.report, r, "search failed");
            return;
        }
        (r == 0 ? found : notFound)++;
        char text[128];
        std::snprintf(text, sizeof text,
                      r == 0
                          ? Pick("第 %d 次：找到第 %d 页，得分 %d", "search %d: page %d, score %d")
                          : Pick("第 %d 次：未找到", "search %d: not found"),
                      i + 1, page, score);
        Notice(text);
        if (StopRequested()) {
            ctx.report.Fail(kExitInterrupted, "stopped");
            break;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "Succ : %d   Failed : %d", found, notFound);
    ctx.report.Line(text);
    ctx.report.Field("searches", static_cast<long long>(found + notFound));
    ctx.report.Field("found_count", static_cast<long long>(found));
    ctx.report.Field("not_found_count", static_cast<long long>(notFound));
    if (!ctx.report.failed() && notFound > 0)
        ctx.report.Fail(kExitRefused, std::to_string(notFound) + " of " +
                                          std::to_string(found + notFound) +
                                          " searches found no finger");
}

} // namespace

void RunMatch(CommandContext &ctx) {
    long long page = 0, timeout = 10;
    if (!ctx.Integer("--page", 0, 65535, page, true) ||
        !ctx.Integer("--timeout", 1, 3600, timeout, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    if (!module->CheckPage(static_cast<int>(page), "--page", ctx.report))
        return;
    // The stored template first, so that an empty page is reported before a finger is asked for.
    int r = PSLoadChar(module->handle(), module->address(), 2, static_cast<int>(page));
    if (r != 0) {
        FailWithResult(ctx.report, r, "loading page " + std::to_string(page) + " failed");
        return;
    }
    if (!TakeLiveFinger(*module, ctx.report, static_cast<double>(timeout)))
        return;
    int score = 0;
    // Started after the finger was taken, so the time covers the comparison alone and not the
    // user's delay.
    auto start = std::chrono::steady_clock::now();
    r = PSMatch(module->handle(), module->address(), &score);
    long long elapsed = Milliseconds(start);
    // Both conditions are needed: a failed call does not pass whatever the score holds. With a
    // good call 50 passes and 49 does not.
    bool pass = r == 0 && score >= kPassScore;
    char text[160];
    // All four formats take page, score and time in this order as int. The long long values are
    // cast because %d would misread them.
    std::snprintf(text, sizeof text,
                  pass ? Pick("比对通过：第 %d 页，得分 %d，用时 %d 毫秒",
                              "match passed: page %d, score %d, %d ms")
                       : Pick("比对未通过：第 %d 页，得分 %d，用时 %d 毫秒",
                              "match denied: page %d, score %d, %d ms"),
                  static_cast<int>(page), score, static_cast<int>(elapsed));
    ctx.report.Line(text);
    ctx.report.Field("page", page);
    ctx.report.Field("score", static_cast<long long>(score));
    ctx.report.Field("passed", pass);
    ctx.report.Field("time_ms", elapsed);
    // A failed call is reported with the module's result; a completed comparison with too low a
    // score is a refusal that names the limit.
    if (r != 0)
        FailWithResult(ctx.report, r, "match denied");
    else if (!pass)
        ctx.report.Fail(kExitRefused, "match denied: score " + std::to_string(score) +
                                          " is below " + std::to_string(kPassScore));
}

void RunSearch(CommandContext &ctx) {
    long long start = 0, count = 0, timeout = 10, repeat = 1;
    if (!ctx.Integer("--repeat", 1, kMaxRepeat, repeat, false) ||
        !ctx.Integer("--start", 0, 65535, start, false) ||
        !ctx.Integer("--count", 1, 65536, count, false) ||
        !ctx.Integer("--timeout", 1, 3600, timeout, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    if (!ctx.args.Has("--count")) {
        benchcore::ModuleInfo info;
        if (!module->ReadInfo(info, ctx.report))
            return;
        count = info.capacity - start;
        if (count < 1 && !module->CheckPage(static_cast<int>(start), "--start", ctx.report))
            return;
    }
    const bool fast = ctx.args.Has("--fast");
    if (ctx.args.Has("--repeat")) {
        SearchRepeatedly(ctx, *module, static_cast<int>(start), static_cast<int>(count), fast,
                         static_cast<int>(repeat), static_cast<double>(timeout));
        return;
    }
    if (!TakeLiveFinger(*module, ctx.report, static_cast<double>(timeout)))
        return;
    int page = 0, score = 0;
    auto begin = std::chrono::steady_clock::now();
    int r = (fast ? PSHighSpeedSearch : PSSearch)(module->handle(), module->address(), 1,
                                                  static_cast<int>(start), static_cast<int>(count),
                                                  &page, &score);
    long long elapsed = Milliseconds(begin);
    char text[160];
    if (r == 0)
        std::snprintf(
            text, sizeof text,
            Pick("找到：第 %d 页，得分 %d，用时 %d 毫秒", "found: page %d, score %d, %d ms"), page,
            score, static_cast<int>(elapsed));
    else
        std::snprintf(text, sizeof text, Pick("未找到，用时 %d 毫秒", "not found, %d ms"),
                      static_cast<int>(elapsed));
    ctx.report.Line(text);
    ctx.report.Field("found", r == 0);
    ctx.report.Field("time_ms", elapsed);
    ctx.report.Field("fast", fast);
    if (r != 0) {
        FailWithResult(ctx.report, r, "search found no finger");
        return;
    }
    ctx.report.Field("page", static_cast<long long>(page));
    ctx.report.Field("score", static_cast<long long>(score));
}

} // namespace cli
