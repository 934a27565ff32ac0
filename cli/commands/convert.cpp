// convert: a 225 x 313 BMP of the other sensor into the module's 256 x 288 grey BMP, on the PC
// alone. "-" reads the source from standard input or writes the result to standard output.
#include "commands.h"

#include "exit_codes.h"
#include "images/grey_bmp.h"
#include "images/source_bmp.h"
#include "images/source_convert.h"
#include "language.h"
#include "output_check.h"
#include "standard_streams.h"

#include <cstdio>

namespace cli {

namespace {

// Everything that can be refused without reading data is settled first: the options, then the
// output path, given or derived. After that the bytes pass in one line through ReadInput, the
// decoder, the converter and the encoder to WriteOutput, all in memory. Each failing step fills
// the report and returns, so the success line and fields appear only after the result was written.
// The cap below is handed to ReadInput and leaves ample room: 225 x 313 pixels at 4 bytes are
// 281,700 bytes.
constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// The converter's name for the output, in the source's folder.
std::string DefaultOutput(const std::string &in) {
    // The folder keeps its slash: in "scans/a.bmp" the slash is at 5, so substr(0, 6) gives
    // "scans/". A bare file name gives an empty folder, and the output name stays relative to the
    // current directory.
    const size_t slash = in.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : in.substr(0, slash + 1);
    return folder + benchcore::ConvertedFileName(in);
}

} // namespace

void RunConvert(CommandContext &ctx) {
    std::string in, out;
    if (!ctx.Text("--in", in, true) || !ctx.Text("--out", out, false))
        return;
    // This has to come before DefaultOutput, since standard input has no folder or file name to
    // derive an output from.
    if (out.empty() && IsStandardStream(in)) {
        ctx.report.Fail(kExitUsage, "--out is required when the source comes from standard input");
        return;
    }
    if (out.empty())
        out = DefaultOutput(in);
    std::string error;
    // Runs after the default is filled in, so a derived name passes the same two checks as one
    // given with --out.
    if (!ctx.OutputAllowed(out))
        return;
    if (!CheckOutputPath(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    std::vector<uint8_t> file;
    if (!ReadInput(in, kMaxSourceBytes, file, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    benchcore::SourceImage source;
    // Every case but Ok returns, so below the switch the pixels are decoded.
    switch (benchcore::DecodeSourceBmp(file, source)) {
    case benchcore::SourceLoad::Ok: break;
    case benchcore::SourceLoad::CannotOpen:
        ctx.report.Fail(kExitFile, "'" + in + "' " + Pick("不是 BMP 文件", "is not a BMP file"));
        return;
    case benchcore::SourceLoad::WrongSize: {
        char text[160];
        // The size limit cuts a very long path short instead of writing past the buffer.
        std::snprintf(text, sizeof text,
                      Pick("'%s' 的图像为 %d × %d，不是 225 × 313",
                           "'%s' is %d x %d, not the 225 x 313 of the other sensor"),
                      in.c_str(), source.width, source.height);
        ctx.report.Fail(kExitFile, text);
        return;
    }
    case benchcore::SourceLoad::BadData:
        ctx.report.Fail(kExitFile,
                        "'" + in + "' " +
                            Pick("不是 8 位或未压缩的 32 位图像，或像素数据不全",
                                 "is not an 8-bit or uncompressed 32-bit image, or its pixel "
                                 "rows are cut short"));
        return;
    }
    std::vector<uint8_t> bmp =
        benchcore::EncodeGreyBmp(benchcore::ConvertSourceImage(source.pixels),
                                 benchcore::kImageWidth, benchcore::kImageHeight);
    if (!WriteOutput(out, bmp, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ctx.report.Line(std::string(Pick("已转换：", "converted: ")) + out);
    ctx.report.Field("file", out);
    ctx.report.Field("bytes", static_cast<long long>(bmp.size()));
}

} // namespace cli
