// save-library and load-library: the whole template library as one .mb file, the templates'
// raw bytes back to back in page order, with no header, count or page ids. Loading reads any
// file (a .dat file is a library of one) as records of the library's template length.
#include "commands.h"

#include "exit_codes.h"
#include "file_io.h"
#include "language.h"
#include "library_pages.h"
#include "stop_request.h"
#include "templates/template_records.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

constexpr size_t kMaxTemplateBytes = benchcore::kMaxTemplateBytes;
constexpr size_t kMaxLibraryFileBytes = 65536 * kMaxTemplateBytes;

std::string FullPath(const std::string &path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

std::string Counted(const char *what, size_t done, size_t total, int page) {
    return std::string(what) + " page " + std::to_string(page) + " (" + std::to_string(done) + "/" +
           std::to_string(total) + ")";
}

} // namespace

void RunSaveLibrary(CommandContext &ctx) {
    std::string out;
    if (!ctx.Text("--out", out, true))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    std::vector<int> pages;
    int count = 0;
    int r = PSTemplateNum(module->handle(), module->address(), &count);
    if (r == 0 && count > 0)
        r = ReadUsedPages(*module, info.capacity, pages);
    if (r != 0) {
        FailWithResult(ctx.report, r, "reading the library's pages failed");
        return;
    }
    if (pages.empty()) {
        ctx.report.Fail(kExitRefused, Pick("指纹库为空!", "Fingerprint database is empty!"));
        return;
    }
    Progress(Pick("正在保存指纹模板库,请耐心等待...",
                  "Saving fingerprint template library, please be patient ..."));
    std::vector<uint8_t> file;
    std::vector<uint8_t> record(kMaxTemplateBytes);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (StopRequested()) {
            ctx.report.Fail(kExitInterrupted, "stopped; '" + out + "' was not written");
            return;
        }
        int length = 0;
        r = PSLoadChar(module->handle(), module->address(), 1, pages[i]);
        if (r == 0)
            r = PSUpChar(module->handle(), module->address(), 1, record.data(), &length);
        if (r != 0) {
            FailWithResult(ctx.report, r,
                           "page " + std::to_string(pages[i]) + " could not be uploaded; '" + out +
                               "' was not written");
            return;
        }
        file.insert(file.end(), record.begin(), record.begin() + length);
        Progress(Counted("saved", i + 1, pages.size(), pages[i]));
    }
    std::string error;
    if (!WriteWholeFile(out, file, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    char text[PATH_MAX + 160];
    std::snprintf(text, sizeof text,
                  Pick("保存成功!  共保存模板%d个.\r\n文件路径: %s\r\n文件大小: %dbytes",
                       "Save Template success!  Total Save: %d.\r\nFile Path: %s\r\nFile Size: "
                       "%dbytes"),
                  static_cast<int>(pages.size()), FullPath(out).c_str(),
                  static_cast<int>(file.size()));
    ctx.report.Line(TerminalText(text));
    ctx.report.Field("file", out);
    ctx.report.Field("templates", static_cast<long long>(pages.size()));
    ctx.report.Field("bytes", static_cast<long long>(file.size()));
    ctx.report.Field("pages", std::vector<long long>(pages.begin(), pages.end()));
}

void RunLoadLibrary(CommandContext &ctx) {
    std::string in;
    long long start = 0;
    if (!ctx.Text("--in", in, true) || !ctx.Integer("--start", 0, 65535, start, false))
        return;
    std::vector<uint8_t> file;
    std::string error;
    if (!ReadWholeFile(in, kMaxLibraryFileBytes, file, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    int length = 0;
    PSGetCharLen(&length);
    length = benchcore::UsableTemplateLength(length);
    const size_t records = file.size() / static_cast<size_t>(length);
    const size_t leftOver = file.size() % static_cast<size_t>(length);
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    if (start >= info.capacity) {
        ctx.report.Fail(kExitRefused, Pick("地址超出范围! ×", "Address out of range! ×"));
        return;
    }
    // Everything is checked before the first store: a load that cannot finish does not start.
    if (start + static_cast<long long>(records) > info.capacity) {
        ctx.report.Fail(kExitRefused, "'" + in + "' holds " + std::to_string(records) +
                                          " templates, but the library has only " +
                                          std::to_string(info.capacity - start) + " pages from " +
                                          std::to_string(start) + " on; nothing was stored");
        return;
    }
    if (!ctx.args.Has("--overwrite") && records > 0) {
        std::vector<int> used;
        int r = ReadUsedPages(*module, info.capacity, used);
        if (r != 0) {
            FailWithResult(ctx.report, r, "reading the index table failed");
            return;
        }
        for (int page : used) {
            if (page >= start && page < start + static_cast<long long>(records)) {
                ctx.report.Fail(kExitRefused, "page " + std::to_string(page) +
                                                  " already holds a template; add --overwrite "
                                                  "to replace the pages, nothing was stored");
                return;
            }
        }
    }
    if (leftOver > 0)
        Progress("the last " + std::to_string(leftOver) + " bytes of '" + in +
                 "' are shorter than one template (" + std::to_string(length) +
                 " bytes) and are skipped");
    Progress(Pick("正在加载指纹模板库,请耐心等待...",
                  "Loading fingerprint template library, please be patient ..."));
    size_t stored = 0;
    for (; stored < records; ++stored) {
        const int page = static_cast<int>(start + static_cast<long long>(stored));
        if (StopRequested()) {
            ctx.report.Fail(kExitInterrupted, "stopped after " + std::to_string(stored) +
                                                  " templates (pages " + std::to_string(start) +
                                                  " to " + std::to_string(page - 1) + ")");
            ctx.report.Field("stored", static_cast<long long>(stored));
            return;
        }
        int r = PSDownChar(module->handle(), module->address(), 1,
                           file.data() + stored * static_cast<size_t>(length), length);
        if (r == 0)
            r = PSStoreChar(module->handle(), module->address(), 1, page);
        if (r != 0) {
            ctx.report.Field("stored", static_cast<long long>(stored));
            FailWithResult(ctx.report, r,
                           "page " + std::to_string(page) + " failed after " +
                               std::to_string(stored) + " stored templates");
            return;
        }
        Progress(Counted("stored", stored + 1, records, page));
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  Pick("加载成功!  \r\n起始PageID=%d, 共加载%d",
                       "Load Template success!  \r\nStart PageID=%d, total load %d "),
                  static_cast<int>(start), static_cast<int>(stored));
    ctx.report.Line(TerminalText(text));
    ctx.report.Field("start", start);
    ctx.report.Field("stored", static_cast<long long>(stored));
    ctx.report.Field("skipped_bytes", static_cast<long long>(leftOver));
}

} // namespace cli
