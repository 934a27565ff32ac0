// convert: a 225 x 313 BMP of the other sensor into the module's 256 x 288 grey BMP, on the PC
// alone. The messages are the converter's own, in Chinese in every language.
#include "commands.h"

#include "bmp_files.h"
#include "exit_codes.h"
#include "file_io.h"
#include "image_convert.h"
#include "language.h"

#include <cstdio>

namespace cli {

namespace {

constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// "FPC_" before the file name, in the source's folder.
std::string DefaultOutput(const std::string &in) {
    size_t slash = in.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return in.substr(0, nameAt) + "FPC_" + in.substr(nameAt);
}

} // namespace

void RunConvert(CommandContext &ctx) {
    std::string in, out;
    if (!ctx.Text("--in", in, true) || !ctx.Text("--out", out, false))
        return;
    if (out.empty())
        out = DefaultOutput(in);
    std::vector<uint8_t> file;
    std::string error;
    if (!ReadWholeFile(in, kMaxSourceBytes, file, error)) {
        ctx.report.Fail(kExitFile, "Err：加载图像错误! .1 (" + error + ")");
        return;
    }
    SourceImage source;
    switch (DecodeSourceBmp(file, source)) {
    case SourceLoad::Ok: break;
    case SourceLoad::CannotOpen:
        ctx.report.Fail(kExitFile, "Err：加载图像错误! .1 ('" + in + "' is not a BMP file)");
        return;
    case SourceLoad::WrongSize: {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Err：图像尺寸错误(不是225*313) .1\r\n\r\n此图像尺寸为:%d * %d", source.width,
                      source.height);
        ctx.report.Fail(kExitFile, TerminalText(text));
        return;
    }
    case SourceLoad::BadData: ctx.report.Fail(kExitFile, "Err：加载图像数据错误! .1"); return;
    }
    std::vector<uint8_t> bmp =
        EncodeGreyBmp(ConvertSourceImage(source.pixels), kImageWidth, kImageHeight);
    if (!WriteWholeFile(out, bmp, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ctx.report.Line("转换成功!");
    ctx.report.Line(out);
    ctx.report.Field("file", out);
    ctx.report.Field("bytes", static_cast<long long>(bmp.size()));
}

} // namespace cli
