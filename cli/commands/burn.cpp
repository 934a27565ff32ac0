// burn: a firmware image into the module's internal flash. A serial burn always sends 65,792
// bytes, so a shorter image is padded with zero bytes; a USB burn sends one block of at most
// 73,728. Larger images are refused rather than cut.
#include "commands.h"

#include "language.h"

#include "exit_codes.h"
#include "firmware_image.h"
#include "progress.h"
#include "standard_streams.h"

namespace cli {

void RunBurn(CommandContext &ctx) {
    std::string in;
    long long mode = 1;
    if (!ctx.Text("--in", in, true) || !ctx.Integer("--mode", 0, 255, mode, false))
        return;
    if (!ctx.args.Has("--yes")) {
        ctx.report.Fail(kExitUsage, "burn replaces the module's firmware; add --yes");
        return;
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!ReadInput(in, kMaxFirmwareBytes, image, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    if (image.empty()) {
        ctx.report.Fail(kExitFile, "'" + in + "' is empty");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    const size_t imageBytes = image.size();
    if (module->serial()) {
        if (image.size() > kSerialFirmwareBytes) {
            ctx.report.Fail(kExitFile, "'" + in + "' has " + std::to_string(image.size()) +
                                           " bytes; a serial burn takes at most " +
                                           std::to_string(kSerialFirmwareBytes));
            return;
        }
        image.resize(kSerialFirmwareBytes, 0);
    }
    int r = 0;
    ctx.report.ChangingModule();
    if (module->serial()) {
        // A serial burn streams 65,792 bytes in data packets: seconds at any line speed.
        TransferProgress progress("burning", static_cast<long long>(image.size()),
                                  TransferProgress::Way::ToModule);
        r = PSBurnCode(module->handle(), module->address(), static_cast<int>(mode), image.data(),
                       static_cast<int>(image.size()));
    } else {
        r = PSBurnCode(module->handle(), module->address(), static_cast<int>(mode), image.data(),
                       static_cast<int>(image.size()));
    }
    if (r != 0) {
        FailWithResult(ctx.report, r, "burn failed");
        return;
    }
    ctx.report.Line(std::string(Pick("已烧写 ", "burned ")) + std::to_string(imageBytes) +
                    Pick(" 字节", " bytes"));
    ctx.report.Field("bytes", static_cast<long long>(imageBytes));
    ctx.report.Field("mode", mode);
}

} // namespace cli
