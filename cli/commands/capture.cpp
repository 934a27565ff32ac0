// capture: wait for a finger, upload the image and write it as a 256 x 288 grey BMP file. The
// library writes the file whole or not at all; "-" sends it to standard output.
#include "commands.h"

#include "exit_codes.h"
#include "finger_wait.h"
#include "language.h"
#include "output_check.h"
#include "progress.h"
#include "standard_streams.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr int kPackedImageBytes = 36864;
constexpr size_t kBmpBytes = 1078 + 73728;

// The library writes BMP files only by path: for standard output it writes a private file that
// is read back and removed.
bool WriteImageToStandardOutput(const unsigned char *image, Report &report) {
    const char *folder = std::getenv("TMPDIR");
    std::string temp =
        std::string(folder && *folder ? folder : "/tmp") + "/printbench-cli-image.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        report.Fail(kExitFile, "cannot create a temporary file for the image");
        return false;
    }
    ::close(fd);
    const int r = PSImgData2BMP(image, temp.c_str());
    std::vector<uint8_t> bmp;
    std::string error;
    const bool read = r == 0 && ReadInput(temp, kBmpBytes, bmp, error);
    ::unlink(temp.c_str());
    if (r != 0) {
        FailWithResult(report, r, "writing the image failed");
        return false;
    }
    if (!read || !WriteOutput("-", bmp, error)) {
        report.Fail(kExitFile, error);
        return false;
    }
    return true;
}

} // namespace

void RunCapture(CommandContext &ctx) {
    std::string out, error;
    long long timeout = 10;
    if (!ctx.Text("--out", out, true) || !ctx.Integer("--timeout", 1, 3600, timeout, false) ||
        !ctx.OutputAllowed(out))
        return;
    if (!CheckOutputPath(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    Notice(Pick("请将手指放在传感器上...", "Please put your finger on the sensor..."));
    FingerWait wait = WaitForFinger(*module, FingerWaitKind::Capture, static_cast<double>(timeout));
    if (wait.code != 0) {
        ReportFingerWait(ctx.report, wait, static_cast<double>(timeout));
        return;
    }
    std::vector<unsigned char> image(73728, 0);
    int length = 0;
    int r = 0;
    if (module->serial()) {
        // Over a serial line the upload takes seconds (about 6 at 57600 baud).
        TransferProgress progress("image upload", kPackedImageBytes,
                                  TransferProgress::Way::FromModule);
        r = PSUpImage(module->handle(), module->address(), image.data(), &length);
    } else {
        r = PSUpImage(module->handle(), module->address(), image.data(), &length);
    }
    if (r != 0) {
        FailWithResult(ctx.report, r, "image upload failed");
        return;
    }
    if (IsStandardStream(out)) {
        if (!WriteImageToStandardOutput(image.data(), ctx.report))
            return;
    } else {
        r = PSImgData2BMP(image.data(), out.c_str());
        if (r != 0) {
            FailWithResult(ctx.report, r, "writing '" + out + "' failed");
            return;
        }
    }
    ctx.report.Line(std::string(Pick("图像已写入 ", "image written to ")) + out);
    ctx.report.Field("file", out);
    ctx.report.Field("image_bytes", static_cast<long long>(length));
}

} // namespace cli
