// convert: a 225 x 313 BMP of the other sensor into the module's 256 x 288 grey BMP, on the PC
// alone. The messages are the converter's own, in Chinese in every language.
#include "commands.h"

#include "exit_codes.h"
#include "file_io.h"
#include "images/grey_bmp.h"
#include "images/source_bmp.h"
#include "images/source_convert.h"
#include "language.h"

#include <cstdio>

namespace cli {

namespace {

constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// The converter's name for the output, in the source's folder.
std::string DefaultOutput(const std::string &in) {
    const size_t slash = in.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : in.substr(0, slash + 1);
    return folder + benchcore::ConvertedFileName(in);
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
    benchcore::SourceImage source;
    switch (benchcore::DecodeSourceBmp(file, source)) {
    case benchcore::SourceLoad::Ok: break;
    case benchcore::SourceLoad::CannotOpen:
        ctx.report.Fail(kExitFile, "Err：加载图像错误! .1 ('" + in + "' is not a BMP file)");
        return;
    case benchcore::SourceLoad::WrongSize: {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Err：图像尺寸错误(不是225*313) .1\r\n\r\n此图像尺寸为:%d * %d", source.width,
                      source.height);
        ctx.report.Fail(kExitFile, TerminalText(text));
        return;
    }
    case benchcore::SourceLoad::BadData:
        ctx.report.Fail(kExitFile, "Err：加载图像数据错误! .1");
        return;
    }
    std::vector<uint8_t> bmp =
        benchcore::EncodeGreyBmp(benchcore::ConvertSourceImage(source.pixels),
                                 benchcore::kImageWidth, benchcore::kImageHeight);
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
