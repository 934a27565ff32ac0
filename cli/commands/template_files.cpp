// upload-template and download-template: one template between a character buffer and a .dat
// file, which holds the template's raw bytes and nothing else.
#include "commands.h"

#include "exit_codes.h"
#include "file_io.h"
#include "language.h"
#include "library_pages.h"
#include "templates/template_records.h"

#include <cstdio>

namespace cli {

namespace {

constexpr size_t kMaxTemplateBytes = benchcore::kMaxTemplateBytes;

} // namespace

void RunUploadTemplate(CommandContext &ctx) {
    long long buffer = 1, page = 0;
    std::string out;
    if (!ctx.Integer("--buffer", 1, 3, buffer, true) || !ctx.Text("--out", out, true) ||
        !ctx.Integer("--page", 0, 65535, page, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    const bool fromPage = ctx.args.Has("--page");
    if (fromPage) {
        int r = PSLoadChar(module->handle(), module->address(), static_cast<int>(buffer),
                           static_cast<int>(page));
        if (r != 0) {
            FailWithResult(ctx.report, r, "loading page " + std::to_string(page) + " failed");
            return;
        }
    }
    std::vector<uint8_t> data(kMaxTemplateBytes, 0);
    int length = 0;
    int r = PSUpChar(module->handle(), module->address(), static_cast<int>(buffer), data.data(),
                     &length);
    if (r != 0) {
        FailWithResult(ctx.report, r, "template upload failed");
        return;
    }
    data.resize(static_cast<size_t>(length));
    std::string error;
    if (!WriteWholeFile(out, data, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    if (fromPage) {
        char text[96];
        std::snprintf(
            text, sizeof text,
            Pick("保存特征成功! \r\n(FingerID=%d)", "Save Character success! \r\n(FingerID=%d)"),
            static_cast<int>(page));
        ctx.report.Line(TerminalText(text));
        ctx.report.Field("page", page);
    }
    ctx.report.Line("Buffer " + std::to_string(buffer) + " written to " + out + " (" +
                    std::to_string(length) + " bytes)");
    ctx.report.Field("buffer", buffer);
    ctx.report.Field("file", out);
    ctx.report.Field("bytes", static_cast<long long>(length));
}

void RunDownloadTemplate(CommandContext &ctx) {
    long long buffer = 1, page = 0;
    std::string in;
    if (!ctx.Integer("--buffer", 1, 3, buffer, true) || !ctx.Text("--in", in, true) ||
        !ctx.Integer("--page", 0, 65535, page, false))
        return;
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWholeFile(in, kMaxTemplateBytes, data, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    if (data.empty()) {
        ctx.report.Fail(kExitFile, "'" + in + "' is empty");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    const bool toPage = ctx.args.Has("--page");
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
    ctx.report.Line(in + " (" + std::to_string(data.size()) + " bytes) sent to buffer " +
                    std::to_string(buffer));
    ctx.report.Field("buffer", buffer);
    ctx.report.Field("bytes", static_cast<long long>(data.size()));
    if (toPage) {
        r = PSStoreChar(module->handle(), module->address(), static_cast<int>(buffer),
                        static_cast<int>(page));
        if (r != 0) {
            FailWithResult(ctx.report, r, "storing at page " + std::to_string(page) + " failed");
            return;
        }
        ctx.report.Line("Stored at page " + std::to_string(page));
        ctx.report.Field("page", page);
    }
}

} // namespace cli
