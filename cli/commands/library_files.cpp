// save-library and load-library: the whole template library as one .mb file, the templates'
// raw bytes back to back in page order, with no header, count or page ids. Loading reads any
// file (a .dat file is a library of one) as records of the template length.
#include "commands.h"

#include "language.h"

#include "exit_codes.h"
#include "library_pages.h"
#include "output_check.h"
#include "progress.h"
#include "standard_streams.h"
#include "stop_request.h"
#include "template_length.h"
#include "templates/template_records.h"

namespace cli {

namespace {

// Saving gathers every used page through character buffer 1 into memory and writes the file once
// at the end; loading cuts a file into equal records and sends them through the same buffer to
// consecutive pages. Both depend on one template length, set by ApplyTemplateLength before the
// module is opened, because the file itself does not record it. Saving is all or nothing, whereas
// loading makes its checks up front and then keeps whatever was stored before a stop or failure.
constexpr size_t kMaxTemplateBytes = benchcore::kMaxTemplateBytes;
// Room for one template of the largest length at each of the 65536 page numbers, 0 to 65535, that
// --start accepts.
constexpr size_t kMaxLibraryFileBytes = 65536 * kMaxTemplateBytes;

} // namespace

void RunSaveLibrary(CommandContext &ctx) {
    std::string out, error;
    int length = 0;
    if (!ctx.Text("--out", out, true) || !ctx.OutputAllowed(out) ||
        !ApplyTemplateLength(ctx.args, ctx.report, length))
        return;
    // Checked before the module is opened, so an unusable path is reported before any template is
    // transferred.
    if (!CheckOutputPath(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    std::vector<int> pages;
    // With a count of 0 the index read is skipped, pages stays empty, and the command ends in the
    // refusal below. A failed count also skips it and is reported as a read failure.
    int count = 0;
    int r = PSTemplateNum(module->handle(), module->address(), &count);
    if (r == 0 && count > 0)
        r = ReadUsedPages(*module, info.capacity, pages);
    if (r != 0) {
        FailWithResult(ctx.report, r, "reading the library's pages failed");
        return;
    }
    if (pages.empty()) {
        ctx.report.Fail(kExitRefused, "the library is empty; '" + out + "' was not written");
        return;
    }
    std::vector<uint8_t> file;
    // PSUpChar is not told the buffer's size, so the buffer is allocated at the largest template
    // length; got then says how many bytes were delivered.
    std::vector<uint8_t> record(kMaxTemplateBytes);
    ProgressMeter meter("saving the library", static_cast<long long>(pages.size()), "templates");
    for (size_t i = 0; i < pages.size(); ++i) {
        // Stopping here loses only memory: the output is written after the loop, so an existing
        // file of that name is still untouched.
        if (StopRequested()) {
            ctx.report.Fail(kExitInterrupted, "stopped; '" + out + "' was not written");
            return;
        }
        int got = 0;
        // Two steps for each page: the stored template goes into buffer 1, then buffer 1 goes to
        // the PC. The upload must not run after a failed load, or it could deliver what the buffer
        // held before, such as the previous page's template.
        r = PSLoadChar(module->handle(), module->address(), 1, pages[i]);
        if (r == 0)
            r = PSUpChar(module->handle(), module->address(), 1, record.data(), &got);
        if (r != 0) {
            FailWithResult(ctx.report, r,
                           "page " + std::to_string(pages[i]) + " could not be uploaded; '" + out +
                               "' was not written");
            return;
        }
        // One record of another length would shift all that follow it, since the loader finds
        // records only by multiples of the length. The save therefore ends here and names the
        // length that was received.
        if (got != length) {
            ctx.report.Fail(kExitRefused, "page " + std::to_string(pages[i]) + " came as " +
                                              std::to_string(got) + " bytes, not " +
                                              std::to_string(length) + ": give --template-length " +
                                              std::to_string(got) + "; '" + out +
                                              "' was not written");
            return;
        }
        file.insert(file.end(), record.begin(), record.begin() + got);
        meter.Set(static_cast<long long>(i + 1));
    }
    meter.Finish();
    if (!WriteOutput(out, file, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ctx.report.Line(std::string(Pick("已保存 ", "saved ")) + std::to_string(pages.size()) +
                    Pick(" 个模板（", " templates (") + std::to_string(file.size()) +
                    Pick(" 字节）到 ", " bytes) to ") + out);
    ctx.report.Field("file", out);
    ctx.report.Field("templates", static_cast<long long>(pages.size()));
    ctx.report.Field("bytes", static_cast<long long>(file.size()));
    // The page numbers appear only in the report, as the file has no place for them. Templates
    // saved from pages 3, 7 and 9 come back at 0, 1 and 2 when loaded with --start 0.
    ctx.report.Field("pages", std::vector<long long>(pages.begin(), pages.end()));
}

void RunLoadLibrary(CommandContext &ctx) {
    std::string in;
    long long start = 0;
    int length = 0;
    if (!ctx.Text("--in", in, true) || !ctx.Integer("--start", 0, 65535, start, false) ||
        !ApplyTemplateLength(ctx.args, ctx.report, length))
        return;
    std::vector<uint8_t> file;
    std::string error;
    if (!ReadInput(in, kMaxLibraryFileBytes, file, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    const benchcore::RecordCount split = benchcore::CountRecords(file.size(), length);
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    if (!module->CheckPage(static_cast<int>(start), "--start", ctx.report))
        return;
    const int capacity = module->Capacity();
    // Everything is checked before the first store: a load that cannot finish does not start.
    if (start + static_cast<long long>(split.records) > capacity) {
        ctx.report.Fail(kExitRefused, "'" + in + "' holds " + std::to_string(split.records) +
                                          " templates, but the library has only " +
                                          std::to_string(capacity - start) + " pages from " +
                                          std::to_string(start) + " on; nothing was stored");
        return;
    }
    if (!ctx.args.Has("--overwrite") && split.records > 0) {
        std::vector<int> used;
        int r = ReadUsedPages(*module, capacity, used);
        if (r != 0) {
            FailWithResult(ctx.report, r, "reading the index table failed");
            return;
        }
        for (int page : used) {
            if (page >= start && page < start + static_cast<long long>(split.records)) {
                ctx.report.Fail(kExitRefused, "page " + std::to_string(page) +
                                                  " already holds a template; add --overwrite "
                                                  "to replace the pages, nothing was stored");
                return;
            }
        }
    }
    if (split.leftOver > 0)
        Warn("'" + in + "' is not a whole number of " + std::to_string(length) +
             "-byte templates: its last " + std::to_string(split.leftOver) + " bytes are skipped");
    size_t stored = 0;
    ProgressMeter meter("loading the library", static_cast<long long>(split.records), "templates");
    for (; stored < split.records; ++stored) {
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
        if (r == 0) {
            ctx.report.ChangingModule();
            r = PSStoreChar(module->handle(), module->address(), 1, page);
        }
        if (r != 0) {
            ctx.report.Field("stored", static_cast<long long>(stored));
            FailWithResult(ctx.report, r,
                           "page " + std::to_string(page) + " failed after " +
                               std::to_string(stored) + " stored templates");
            return;
        }
        meter.Set(static_cast<long long>(stored + 1));
    }
    meter.Finish();
    const std::string last = std::to_string(start + static_cast<long long>(stored) - 1);
    ctx.report.Line(stored == 0 ? "'" + in + "' " +
                                      Pick("中没有完整的模板，未存储任何模板",
                                           "holds no whole template; nothing was stored")
                                : std::string(Pick("已加载 ", "loaded ")) + std::to_string(stored) +
                                      Pick(" 个模板，存于第 ", " templates at pages ") +
                                      std::to_string(start) + Pick(" 到 ", " to ") + last +
                                      Pick(" 页", ""));
    ctx.report.Field("start", start);
    ctx.report.Field("stored", static_cast<long long>(stored));
    ctx.report.Field("skipped_bytes", static_cast<long long>(split.leftOver));
}

} // namespace cli
