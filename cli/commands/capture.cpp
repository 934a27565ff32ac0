// capture: wait for a finger, upload the image and write it as a 256 x 288 grey BMP file. The
// library writes the file whole or not at all.
#include "commands.h"

#include "finger_wait.h"
#include "language.h"

#include <vector>

namespace cli {

void RunCapture(CommandContext &ctx) {
    std::string out;
    long long timeout = 10;
    if (!ctx.Text("--out", out, true) || !ctx.Integer("--timeout", 1, 3600, timeout, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    Progress(Pick("请将手指平放在传感器上...", "Please put your finger to sensor..."));
    FingerWait wait = WaitForFinger(*module, FingerWaitKind::Capture, static_cast<double>(timeout));
    if (wait.code != 0) {
        ReportFingerWait(ctx.report, wait, static_cast<double>(timeout));
        return;
    }
    Progress(Pick("图像正在上传...", "Finger Data transfering..."));
    std::vector<unsigned char> image(73728, 0);
    int length = 0;
    int r = PSUpImage(module->handle(), module->address(), image.data(), &length);
    if (r != 0) {
        FailWithResult(ctx.report, r, "image upload failed");
        return;
    }
    r = PSImgData2BMP(image.data(), out.c_str());
    if (r != 0) {
        FailWithResult(ctx.report, r, "writing '" + out + "' failed");
        return;
    }
    ctx.report.Line("Image written to " + out);
    ctx.report.Field("file", out);
    ctx.report.Field("image_bytes", static_cast<long long>(length));
}

} // namespace cli
