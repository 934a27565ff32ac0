// list, delete, empty and count: the module's template library as a whole.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "library_pages.h"

#include <cstdio>

namespace cli {

// The capacity and the count are read before the index table, because the capacity limits the
// table read and the count decides whether it is needed. The text line counts the pages found in
// the table, while the count field carries the number the module reports.
void RunList(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    int count = 0;
    int r = PSTemplateNum(module->handle(), module->address(), &count);
    if (r != 0) {
        FailWithResult(ctx.report, r, "reading the template count failed");
        return;
    }
    std::vector<int> pages;
    // With a count of 0 the index table is not read: the first line is just "pages:" and the pages
    // field is an empty list.
    if (count > 0) {
        r = ReadUsedPages(*module, info.capacity, pages);
        if (r != 0) {
            FailWithResult(ctx.report, r, "reading the index table failed");
            return;
        }
    }
    std::string line = "pages:";
    for (int page : pages)
        line += ' ' + std::to_string(page);
    ctx.report.Line(line);
    ctx.report.Line(std::to_string(pages.size()) +
                    Pick(" 个模板，指纹库共 ", " template(s), library of ") +
                    std::to_string(info.capacity) + Pick(" 页", " pages"));
    ctx.report.Field("capacity", static_cast<long long>(info.capacity));
    ctx.report.Field("count", static_cast<long long>(count));
    ctx.report.Field("pages", std::vector<long long>(pages.begin(), pages.end()));
}

void RunDelete(CommandContext &ctx) {
    // Both numbers are checked before the module is opened, so a bad value ends the command with
    // nothing deleted. The limits also keep the casts to int below lossless.
    long long page = 0, count = 1;
    if (!ctx.Integer("--page", 0, 65535, page, true) ||
        !ctx.Integer("--count", 1, 65536, count, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    // The report is told before the delete command goes out, so it already knows of the change
    // when PSDelChar fails.
    ctx.report.ChangingModule();
    int r = PSDelChar(module->handle(), module->address(), static_cast<int>(page),
                      static_cast<int>(count));
    if (r != 0) {
        FailWithResult(ctx.report, r, "delete failed");
        return;
    }
    char text[96];
    // The range is inclusive, hence the - 1: page 10 with a count of 5 reads as 10 to 14.
    std::snprintf(text, sizeof text, Pick("已删除第 %d 到 %d 页", "deleted pages %d to %d"),
                  static_cast<int>(page), static_cast<int>(page + count - 1));
    ctx.report.Line(text);
    ctx.report.Field("page", page);
    ctx.report.Field("count", count);
}

void RunEmpty(CommandContext &ctx) {
    // Tested before OpenModule, so a call without --yes never reaches the module.
    if (!ctx.args.Has("--yes")) {
        ctx.report.Fail(kExitUsage, "empty deletes every template of the module; add --yes");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    ctx.report.ChangingModule();
    int r = PSEmpty(module->handle(), module->address());
    if (r != 0) {
        FailWithResult(ctx.report, r, "emptying the library failed");
        return;
    }
    ctx.report.Line(Pick("指纹库已清空", "the library is empty now"));
}

// Needs only the module's own count, so unlike RunList it reads neither the information page nor
// the index table.
void RunCount(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    int count = 0;
    int r = PSTemplateNum(module->handle(), module->address(), &count);
    if (r != 0) {
        FailWithResult(ctx.report, r,
                       Pick("读取模板个数失败", "reading the template count failed"));
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, Pick("模板个数：%d", "templates: %d"), count);
    ctx.report.Line(text);
    ctx.report.Field("count", static_cast<long long>(count));
}

} // namespace cli
