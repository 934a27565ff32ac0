// collect: a sample folder from the command line, as PrintBench's sample collection dialog makes
// one. Sample s of finger f is "%05d%d.bmp"; "Please change a finger!" comes between fingers, and
// the next finger is taken once the sensor has been cleared. A sample already in the folder is
// kept, so a collection that stopped goes on where it stopped. Each image is written whole (a new
// file renamed into place, its folder synced), so neither a stop nor a power cut leaves half an
// image under a sample's name, and a sample reported written stays.
#include "commands.h"

#include "exit_codes.h"
#include "finger_wait.h"
#include "language.h"
#include "sample_image_file.h"
#include "stop_request.h"

#include "evaluation/sample_folder.h"
#include "template_length.h"
#include "templates/sensor_types.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr int kImageBytes = 73728;
constexpr long long kMaxFingers = 99999;
constexpr auto kLiftPoll = std::chrono::milliseconds(50);

bool SampleThere(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Waits until the sensor is empty (the finger of the last sample lifted); false on a stop, a
// broken link or the time limit.
bool WaitForLift(ModuleSession &module, double timeoutSeconds, Report &report, bool enrollCapture) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        const int r =
            (enrollCapture ? PSGetImage_Enroll : PSGetImage)(module.handle(), module.address());
        if (r == PS_NO_FINGER)
            return true;
        if (LinkFailure(r)) {
            FailWithResult(report, r, "capture failed");
            return false;
        }
        if (StopRequested()) {
            report.Fail(kExitInterrupted, Pick("已停止", "stopped"));
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            report.Fail(kExitRefused, Pick("手指没有移开", "the finger was not lifted in time"));
            return false;
        }
        std::this_thread::sleep_for(kLiftPoll);
    }
}

// Captures one image and writes it whole at path.
bool CaptureSample(ModuleSession &module, const std::string &path, double timeout,
                   bool enrollCapture, Report &report) {
    FingerWait wait = WaitForFinger(module, FingerWaitKind::Capture, timeout, "", enrollCapture);
    if (wait.code != 0) {
        ReportFingerWait(report, wait, timeout);
        return false;
    }
    std::vector<unsigned char> image(kImageBytes, 0);
    int length = 0;
    int r = PSUpImage(module.handle(), module.address(), image.data(), &length);
    if (r != 0) {
        FailWithResult(report, r, "image upload failed");
        return false;
    }
    r = WriteSampleImage(image.data(), path);
    if (r != 0) {
        FailWithResult(report, r, "writing '" + path + "' failed");
        return false;
    }
    return true;
}

} // namespace

void RunCollect(CommandContext &ctx) {
    std::string folder;
    long long fingers = 0, samples = 0, first = 0, timeout = 30;
    if (!ctx.Text("--folder", folder, true) ||
        !ctx.Integer("--fingers", 1, kMaxFingers, fingers, true) ||
        !ctx.Integer("--samples", 1, 10, samples, true) ||
        !ctx.Integer("--first-finger", 0, kMaxFingers, first, false) ||
        !ctx.Integer("--timeout", 1, 3600, timeout, false))
        return;
    bool enrollCapture = false;
    const benchcore::SensorType *type = nullptr;
    if (!ReadSensorType(ctx.args, ctx.report, type))
        return;
    if (type != nullptr)
        enrollCapture = type->enrollCapture;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        ctx.report.Fail(kExitFile, "cannot write into the folder '" + folder + "'");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    const long long total = fingers * samples;
    long long done = 0, taken = 0, kept = 0;
    for (long long f = first; f < first + fingers; ++f) {
        bool pressed = false; // a sample of this finger was captured in this run
        for (int s = 0; s < samples; ++s, ++done) {
            const std::string name = benchcore::evaluation::SampleName(f, s);
            const std::string path = folder + "/" + name + ".bmp";
            if (SampleThere(path)) {
                ++kept;
                continue;
            }
            if (!pressed && taken > 0) {
                // The finger of the last sample has to leave before the next finger is taken.
                Notice(Pick("请换手指！", "Please change a finger!"));
                if (!WaitForLift(*module, static_cast<double>(timeout), ctx.report, enrollCapture))
                    return;
            }
            char prompt[160];
            std::snprintf(prompt, sizeof prompt,
                          Pick("%s (%lld/%lld)：请将手指放在传感器上...",
                               "%s (%lld/%lld): Please put your finger on the sensor..."),
                          name.c_str(), done + 1, total);
            Notice(prompt);
            if (!CaptureSample(*module, path, static_cast<double>(timeout), enrollCapture,
                               ctx.report))
                return;
            pressed = true;
            ++taken;
            if (StopRequested()) {
                ctx.report.Fail(kExitInterrupted, Pick("已停止", "stopped"));
                return;
            }
        }
    }
    char text[128];
    std::snprintf(
        text, sizeof text,
        Pick("样本已采集: %lld 幅新图像, %lld 幅已有", "samples collected: %lld new, %lld kept"),
        taken, kept);
    ctx.report.Line(text);
    ctx.report.Field("folder", folder);
    ctx.report.Field("taken", taken);
    ctx.report.Field("kept", kept);
}

} // namespace cli
