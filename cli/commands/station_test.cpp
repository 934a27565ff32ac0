// test: the station test of a production line. One open, then a fixed sequence: the password
// check, the information page, a capture with a finger, the image-quality figures, the template
// count and a write/read of a scratch notepad page that is restored afterwards. With --provision,
// the module's packet size, password, address and baud rate are set as the last steps, each only
// when its own option asks for it, and only on a module that passed every check.
#include "commands.h"

#include "baud_cache.h"
#include "exit_codes.h"
#include "finger_wait.h"
#include "images/image_quality.h"
#include "numbers.h"
#include "station_steps.h"
#include "stop_request.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

// What a working sensor's image shows: neither black nor white on the whole, ridges that make
// a real spread of grey levels, and at most half of the rows without any structure.
constexpr double kMinMean = 20, kMaxMean = 235, kMinSpread = 20, kMaxBlankRowShare = 0.5;
constexpr int kImageWidth = 256, kImageHeight = 288, kPackedImageBytes = 36864;

struct Provisioning {
    bool packetSize = false, password = false, address = false, baud = false;
    int packetSizeCode = 0, baudMultiple = 0;
    uint32_t newPassword = 0, newAddress = 0;
    bool Any() const { return packetSize || password || address || baud; }
};

bool ReadProvisioning(CommandContext &ctx, Provisioning &p) {
    const ParsedArgs &args = ctx.args;
    p.packetSize = args.Has("--set-packet-size");
    p.password = args.Has("--set-password");
    p.address = args.Has("--set-address");
    p.baud = args.Has("--set-baud");
    if (p.Any() != args.Has("--provision")) {
        ctx.report.Fail(kExitUsage, p.Any()
                                        ? "changing the module's settings needs --provision"
                                        : "--provision needs at least one of --set-packet-size, "
                                          "--set-password, --set-address and --set-baud");
        return false;
    }
    long long code = 0;
    if (p.packetSize) {
        if (!ctx.Integer("--set-packet-size", 0, 3, code, true))
            return false;
        p.packetSizeCode = static_cast<int>(code);
    }
    if (p.password && !ParseHex8(*args.Value("--set-password"), p.newPassword)) {
        ctx.report.Fail(kExitUsage, "--set-password needs 8 hexadecimal digits");
        return false;
    }
    if (p.address && !ParseHex8(*args.Value("--set-address"), p.newAddress)) {
        ctx.report.Fail(kExitUsage, "--set-address needs 8 hexadecimal digits");
        return false;
    }
    if (p.baud && !ParseBaudRate(*args.Value("--set-baud"), p.baudMultiple)) {
        ctx.report.Fail(kExitUsage, "--set-baud needs 9600, 19200, 38400, 57600 or 115200");
        return false;
    }
    return true;
}

std::string Result(int code) {
    return std::string(PSErr2Str(code)) + " (" + std::to_string(code) + ")";
}

// Captures an image and measures it; the two steps' outcomes go to steps.
void CaptureAndMeasure(ModuleSession &module, double timeout, StationSteps &steps, Report &report) {
    Notice("Please put your finger on the sensor...");
    const FingerWait wait = WaitForFinger(module, FingerWaitKind::Capture, timeout);
    std::vector<uint8_t> image(kImageWidth * kImageHeight, 0);
    int length = 0;
    int r = wait.code;
    if (r == 0)
        r = PSUpImage(module.handle(), module.address(), image.data(), &length);
    if (r != 0 || wait.stopped) {
        steps.Fail("capture", wait.stopped    ? "stopped while waiting for a finger"
                              : wait.timedOut ? "no finger within the time limit: " + Result(r)
                                              : Result(r));
        steps.Skip("image quality", "no image");
        return;
    }
    steps.Pass("capture", "image of " + std::to_string(length) + " bytes");
    if (length == kPackedImageBytes)
        image = benchcore::ExpandPackedImage(image.data(), kPackedImageBytes);
    const benchcore::ImageQuality q =
        benchcore::MeasureImage(image.data(), kImageWidth, kImageHeight);
    report.Field("image_mean", q.mean);
    report.Field("image_spread", q.spread);
    report.Field("blank_row_share", q.blankRowShare);
    steps.Figure("image_mean", q.mean);
    steps.Figure("image_spread", q.spread);
    steps.Figure("blank_row_share", q.blankRowShare);
    char text[160];
    std::snprintf(text, sizeof text, "mean %.1f, spread %.1f, blank rows %.0f%%", q.mean, q.spread,
                  100 * q.blankRowShare);
    const bool good = q.mean >= kMinMean && q.mean <= kMaxMean && q.spread >= kMinSpread &&
                      q.blankRowShare <= kMaxBlankRowShare;
    if (good)
        steps.Pass("image quality", text);
    else
        steps.Fail("image quality", std::string(text) + " (wanted: mean 20 to 235, spread at "
                                                        "least 20, blank rows at most 50%)");
}

// Writes a pattern to the scratch page, reads it back, and puts the old contents back.
void NotepadRoundTrip(ModuleSession &module, int page, StationSteps &steps) {
    const DeviceHandle h = module.handle();
    const unsigned address = module.address();
    uint8_t old[32] = {}, pattern[32], back[32] = {};
    int r = PSReadInfo(h, address, page, old);
    if (r != 0) {
        steps.Fail("notepad", "reading page " + std::to_string(page) + ": " + Result(r));
        return;
    }
    for (int i = 0; i < 32; ++i)
        pattern[i] = static_cast<uint8_t>(~old[i]); // every byte differs from what was there
    r = PSWriteInfo(h, address, page, pattern);
    if (r != 0) {
        steps.Fail("notepad", "writing page " + std::to_string(page) + ": " + Result(r));
        return;
    }
    r = PSReadInfo(h, address, page, back);
    const bool same = r == 0 && std::equal(pattern, pattern + 32, back);
    const int restored = PSWriteInfo(h, address, page, old);
    uint8_t check[32] = {};
    const bool kept = restored == 0 && PSReadInfo(h, address, page, check) == 0 &&
                      std::equal(old, old + 32, check);
    if (!same)
        steps.Fail("notepad", r != 0
                                  ? "reading page " + std::to_string(page) + " back: " + Result(r)
                                  : "page " + std::to_string(page) + " read back differs");
    else if (!kept)
        steps.Fail("notepad",
                   "page " + std::to_string(page) + " could not be restored: " + Result(restored));
    else
        steps.Pass("notepad", "page " + std::to_string(page) + " written, read back, restored");
}

void Provision(ModuleSession &module, const Provisioning &p, StationSteps &steps) {
    const DeviceHandle h = module.handle();
    unsigned address = module.address();
    if (p.packetSize) {
        const int r = PSWriteReg(h, address, 6, p.packetSizeCode);
        r == 0 ? steps.Pass("set packet size", std::to_string(32 << p.packetSizeCode) + " bytes")
               : steps.Fail("set packet size", Result(r));
    }
    if (p.password) {
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(p.newPassword >> (8 * i));
        const int r = PSSetPwd(h, address, bytes);
        r == 0 ? steps.Pass("set password", "changed (not shown)")
               : steps.Fail("set password", Result(r));
    }
    if (p.address) {
        const uint8_t bytes[4] = {
            static_cast<uint8_t>(p.newAddress >> 24), static_cast<uint8_t>(p.newAddress >> 16),
            static_cast<uint8_t>(p.newAddress >> 8), static_cast<uint8_t>(p.newAddress)};
        const int r = PSSetChipAddr(h, address, bytes);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", p.newAddress);
        if (r == 0) {
            address = p.newAddress;
            steps.Pass("set address", hex);
        } else {
            steps.Fail("set address", Result(r));
        }
    }
    if (p.baud) {
        // Last: on a serial link the module answers at the new rate from here on.
        const int r = PSWriteReg(h, address, 4, p.baudMultiple);
        if (r == 0) {
            steps.Pass("set baud", std::to_string(9600 * p.baudMultiple) + " baud");
            if (module.serial())
                RememberBaudMultiple(module.port(), p.baudMultiple);
        } else {
            steps.Fail("set baud", Result(r));
        }
    }
}

// The steps on one module; every way out publishes them into the report.
void RunSteps(CommandContext &ctx, const ModuleChoice &choice, long long timeout, long long scratch,
              const Provisioning &provisioning, StationSteps &steps) {
    ModuleSession module;
    Report opening("test");
    if (!module.Open(choice, opening)) {
        steps.Fail("password", opening.error());
        for (const char *step :
             {"information page", "capture", "image quality", "template count", "notepad"})
            steps.Skip(step, "the module did not open");
        steps.Publish(ctx.report);
        return;
    }
    module.Describe(ctx.report);
    steps.Pass("password", "checked on " + module.name());
    benchcore::ModuleInfo info;
    Report reading("test");
    if (module.ReadInfo(info, reading)) {
        ctx.recording.record().firmwareVersion = info.version;
        steps.Pass("information page", "library of " + std::to_string(info.capacity) +
                                           " pages, level " + std::to_string(info.securityLevel) +
                                           ", address " + benchcore::AddressHex(info) +
                                           ", sensor " + info.sensor);
    } else {
        steps.Fail("information page", reading.error());
    }
    CaptureAndMeasure(module, static_cast<double>(timeout), steps, ctx.report);
    int count = 0;
    const int r = PSTemplateNum(module.handle(), module.address(), &count);
    if (r == 0) {
        steps.Figure("templates", count);
        steps.Pass("template count", std::to_string(count) + " templates");
        ctx.report.Field("templates", static_cast<long long>(count));
    } else {
        steps.Fail("template count", Result(r));
    }
    NotepadRoundTrip(module, static_cast<int>(scratch), steps);
    if (provisioning.Any()) {
        if (steps.Passed())
            Provision(module, provisioning, steps);
        else
            steps.Skip("provisioning", "not done on a module that failed a check");
    }
    if (StopRequested()) {
        steps.Publish(ctx.report);
        ctx.report.Fail(kExitInterrupted, "stopped");
        return;
    }
    steps.Publish(ctx.report);
}

} // namespace

void RunStationTest(CommandContext &ctx) {
    long long timeout = 10, scratch = 15;
    Provisioning provisioning;
    ModuleChoice choice;
    if (!ctx.Integer("--timeout", 1, 3600, timeout, false) ||
        !ctx.Integer("--scratch-page", 0, 15, scratch, false) ||
        !ReadProvisioning(ctx, provisioning) ||
        !ReadModuleChoice(ctx.args, ctx.definition, choice, ctx.report) ||
        !ctx.recording.Begin(ctx.args, ctx.report))
        return;
    StationSteps steps;
    RunSteps(ctx, choice, timeout, scratch, provisioning, steps);
    steps.Record(ctx.recording.record());
}

} // namespace cli
