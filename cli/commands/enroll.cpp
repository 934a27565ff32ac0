// enroll: presses of one finger go into the character buffers in turn (1 and 2; with
// --sensor-type the sensor's cycle: aes1711 four buffers, type2 three, type1 two with the
// enrollment capture); once every buffer holds a press, each press is followed by a merge and
// the template is stored, until a store succeeds or the presses are used up.
#include "commands.h"

#include "exit_codes.h"
#include "finger_wait.h"
#include "language.h"
#include "library_pages.h"

#include "template_length.h"
#include "templates/sensor_types.h"

#include <cstdio>

namespace cli {

namespace {

constexpr int kNormalBuffers = 2;
// A press whose features cannot be extracted is asked for again without using up a press;
// this many such retries end the enrollment, so a finger left on the sensor cannot loop forever.
constexpr int kMaxFeatureRetries = 10;

std::string PressPrompt(int press) {
    char text[96];
    std::snprintf(text, sizeof text,
                  Pick("第 %d 次：请将手指放在传感器上...",
                       "press %d: Please put your finger on the sensor..."),
                  press);
    return text;
}

} // namespace

void RunEnroll(CommandContext &ctx) {
    long long page = 0, presses = 2, timeout = 10;
    int buffers = kNormalBuffers;
    bool enrollCapture = false;
    const benchcore::SensorType *type = nullptr;
    if (!ReadSensorType(ctx.args, ctx.report, type))
        return;
    if (type != nullptr) {
        presses = type->captureCount;
        buffers = type->bufferCount;
        enrollCapture = type->enrollCapture;
    }
    if (!ctx.Integer("--page", 0, 65535, page, true) ||
        !ctx.Integer("--presses", buffers, 6, presses, false) ||
        !ctx.Integer("--timeout", 1, 3600, timeout, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    // The page is checked before the first press: a page outside the library fails at once.
    if (!module->CheckPage(static_cast<int>(page), "--page", ctx.report))
        return;
    bool used = false;
    int r = PageUsed(*module, static_cast<int>(page), used);
    if (r != 0) {
        FailWithResult(ctx.report, r, "reading the index table failed");
        return;
    }
    if (used && !ctx.args.Has("--overwrite")) {
        ctx.report.Fail(kExitRefused,
                        "page " + std::to_string(page) +
                            " already holds a template; add --overwrite to replace it");
        return;
    }
    const DeviceHandle h = module->handle();
    const unsigned address = module->address();
    int lastFailure = 0, retries = 0;
    for (int n = 1; n <= presses;) {
        const int buffer = (n - 1) % buffers + 1;
        const std::string prompt = PressPrompt(n);
        Notice(prompt);
        FingerWait wait = WaitForFinger(*module, FingerWaitKind::Enroll,
                                        static_cast<double>(timeout), prompt, enrollCapture);
        if (wait.code != 0) {
            ReportFingerWait(ctx.report, wait, static_cast<double>(timeout));
            return;
        }
        Notice(Pick("请移开手指", "Lift the finger."));
        r = PSGenChar(h, address, buffer);
        if (r != 0) {
            Notice(std::string(PSErr2Str(r)) + Pick("，请再按一次", ": press again"));
            if (LinkFailure(r) || ++retries > kMaxFeatureRetries) {
                FailWithResult(ctx.report, r, Pick("录入失败", "enrollment failed"));
                return;
            }
            continue;
        }
        if (n++ < buffers)
            continue;
        r = PSRegModule(h, address);
        if (r == 0) {
            ctx.report.ChangingModule();
            r = PSStoreChar(h, address, 1, static_cast<int>(page));
        }
        if (r == 0) {
            char text[96];
            std::snprintf(text, sizeof text,
                          Pick("已录入，存于第 %d 页", "enrolled and stored at page %d"),
                          static_cast<int>(page));
            ctx.report.Line(text);
            ctx.report.Field("page", page);
            ctx.report.Field("presses", static_cast<long long>(n - 1));
            return;
        }
        lastFailure = r;
        if (LinkFailure(r))
            break;
    }
    FailWithResult(ctx.report, lastFailure, Pick("录入失败", "enrollment failed"));
}

} // namespace cli
