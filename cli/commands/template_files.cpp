// upload-template and download-template: one template between a character buffer and a .dat
// file, which holds the template's raw bytes and nothing else. The template length comes from
// --sensor-type or --template-length; a file of another size is refused before any transfer.
#include "commands.h"

#include "language.h"

#include "exit_codes.h"
#include "library_pages.h"
#include "output_check.h"
#include "standard_streams.h"
#include "template_length.h"
#include "templates/template_records.h"

namespace cli {

namespace {

// Upper bound for both directions: the size of the receive buffer for an upload and the read limit
// for an input file.
constexpr size_t kMaxTemplateBytes = benchcore::kMaxTemplateBytes;

} // namespace

// Reads the template from the character buffer, loading it there from a library page first when
// --page is given. The file is written only after the length has been checked, so a failed
// transfer or a wrong length leaves an existing file as it was.
void RunUploadTemplate(CommandContext &ctx) {
    long long buffer = 1, page = 0;
    std::string out, error;
    int length = 0;
    if (!ctx.Integer("--buffer", 1, 3, buffer, true) || !ctx.Text("--out", out, true) ||
        !ctx.Integer("--page", 0, 65535, page, false) || !ctx.OutputAllowed(out) ||
        !ApplyTemplateLength(ctx.args, ctx.report, length))
        return;
    // Checked before the module is opened, so that a bad path is reported without a transfer.
    if (!CheckOutputPath(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    // Asks for the option itself, because page 0 is a valid page and the value alone cannot tell
    // "not given" from "page 0".
    const bool fromPage = ctx.args.Has("--page");
    if (fromPage) {
        int r = PSLoadChar(module->handle(), module->address(), static_cast<int>(buffer),
                           static_cast<int>(page));
        if (r != 0) {
            FailWithResult(ctx.report, r, "loading page " + std::to_string(page) + " failed");
            return;
        }
    }
    // Sized for the largest template, since the module decides how much it sends; got then tells
    // the real length.
    std::vector<uint8_t> data(kMaxTemplateBytes, 0);
    int got = 0;
    int r =
        PSUpChar(module->handle(), module->address(), static_cast<int>(buffer), data.data(), &got);
    if (r != 0) {
        FailWithResult(ctx.report, r, "template upload failed");
        return;
    }
    // Both a shorter and a longer template are refused. The message names the length received, so
    // the user can repeat the command with it.
    if (got != length) {
        ctx.report.Fail(kExitRefused, "the module sent a " + std::to_string(got) +
                                          "-byte template, not " + std::to_string(length) +
                                          " bytes: give --template-length " + std::to_string(got) +
                                          " (or its --sensor-type); '" + out + "' was not written");
        return;
    }
    // Drops the unused tail of the buffer, which would otherwise end up in the file as zeros.
    data.resize(static_cast<size_t>(got));
    if (!WriteOutput(out, data, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    // Built from the inside out: "buffer 1" becomes "page 7 (through buffer 1)" when a page was
    // loaded, and the file name and size follow.
    std::string line = std::string(Pick("缓冲区 ", "buffer ")) + std::to_string(buffer);
    if (fromPage) {
        line = std::string(Pick("第 ", "page ")) + std::to_string(page) +
               Pick(" 页（经", " (through ") + line + Pick("）", ")");
        ctx.report.Field("page", page);
    }
    ctx.report.Line(line + Pick(" 已写入 ", " written to ") + out + " (" + std::to_string(got) +
                    Pick(" 字节)", " bytes)"));
    ctx.report.Field("buffer", buffer);
    ctx.report.Field("file", out);
    ctx.report.Field("bytes", static_cast<long long>(got));
}

void RunDownloadTemplate(CommandContext &ctx) {
    long long buffer = 1, page = 0;
    std::string in;
    int length = 0;
    if (!ctx.Integer("--buffer", 1, 3, buffer, true) || !ctx.Text("--in", in, true) ||
        !ctx.Integer("--page", 0, 65535, page, false) ||
        !ApplyTemplateLength(ctx.args, ctx.report, length))
        return;
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadInput(in, kMaxTemplateBytes, data, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    if (data.empty()) {
        ctx.report.Fail(kExitFile, "'" + in + "' is empty");
        return;
    }
    if (data.size() != static_cast<size_t>(length)) {
        ctx.report.Fail(kExitFile, "'" + in + "' holds " + std::to_string(data.size()) +
                                       " bytes, not one template of " + std::to_string(length) +
                                       " bytes (set the length with --template-length or "
                                       "--sensor-type)");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    const bool toPage = ctx.args.Has("--page");
    if (toPage && !module->CheckPage(static_cast<int>(page), "--page", ctx.report))
        return;
    if (toPage && !ctx.args.Has("--overwrite")) {
        bool used = false;
        int r = PageUsed(*module, static_cast<int>(page), used);
        if (r != 0) {
            FailWithResult(ctx.report, r, "reading the index table failed");
            return;
        }
        if (used) {
            ctx.report.Fail(kExitRefused, "page " + std::to_string(page) +
                                              " already holds a template; add --overwrite");
            return;
        }
    }
    int r = PSDownChar(module->handle(), module->address(), static_cast<int>(buffer), data.data(),
                       static_cast<int>(data.size()));
    if (r != 0) {
        FailWithResult(ctx.report, r, "template download failed");
        return;
    }
    ctx.report.Line(in + " (" + std::to_string(data.size()) +
                    Pick(" 字节) 已送入缓冲区 ", " bytes) sent to buffer ") +
                    std::to_string(buffer));
    ctx.report.Field("buffer", buffer);
    ctx.report.Field("bytes", static_cast<long long>(data.size()));
    if (toPage) {
        ctx.report.ChangingModule();
        r = PSStoreChar(module->handle(), module->address(), static_cast<int>(buffer),
                        static_cast<int>(page));
        if (r != 0) {
            FailWithResult(ctx.report, r, "storing at page " + std::to_string(page) + " failed");
            return;
        }
        ctx.report.Line(std::string(Pick("已存于第 ", "stored at page ")) + std::to_string(page) +
                        Pick(" 页", ""));
        ctx.report.Field("page", page);
    }
}

} // namespace cli
