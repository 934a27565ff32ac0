// download-image: a 256 x 288 grey BMP file into the module's image buffer, as PrintBench's
// "@ DownImage" does; the module can then extract its features like a captured image's.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "progress.h"

#include "files/regular_file.h"

#include <vector>

namespace cli {

namespace {

constexpr int kImageBytes = 73728;
constexpr int kPackedImageBytes = 36864;

} // namespace

void RunDownloadImage(CommandContext &ctx) {
    std::string in;
    if (!ctx.Text("--in", in, true))
        return;
    // The file is checked before the module is opened: a FIFO or a device is refused unread.
    std::vector<uint8_t> head;
    const benchcore::FileRead read = benchcore::ReadRegularFileHead(in, 1, head);
    if (read != benchcore::FileRead::Ok) {
        ctx.report.Fail(kExitFile, benchcore::DescribeFileRead(read, in, 1));
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    std::vector<unsigned char> image(kImageBytes, 0);
    int length = 0;
    int r = PSGetImgDataFromBMP(module->handle(), in.c_str(), image.data(), &length);
    if (r != 0) {
        FailWithResult(ctx.report, r, "'" + in + "' is not a 256 x 288 grey BMP");
        return;
    }
    // The library gives the length of the packed serial image only; USB and UDisk carry the
    // whole one.
    if (!module->serial())
        length = kImageBytes;
    if (module->serial()) {
        // About 6 s at 57600 baud.
        TransferProgress progress("image download", kPackedImageBytes,
                                  TransferProgress::Way::ToModule);
        r = PSDownImage(module->handle(), module->address(), image.data(), length);
    } else {
        r = PSDownImage(module->handle(), module->address(), image.data(), length);
    }
    if (r != 0) {
        FailWithResult(ctx.report, r, "image download failed");
        return;
    }
    ctx.report.Line(std::string(Pick("图像已下载到模块: ", "image downloaded into the module: ")) +
                    in);
    ctx.report.Field("file", in);
    ctx.report.Field("image_bytes", static_cast<long long>(length));
}

} // namespace cli
