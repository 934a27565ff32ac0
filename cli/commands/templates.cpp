// list, delete, empty and count: the module's template library as a whole.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "library_pages.h"

#include <cstdio>

namespace cli {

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
    ctx.report.Line(std::to_string(pages.size()) + " template(s), library of " +
                    std::to_string(info.capacity) + " pages");
    ctx.report.Field("capacity", static_cast<long long>(info.capacity));
    ctx.report.Field("count", static_cast<long long>(count));
    ctx.report.Field("pages", std::vector<long long>(pages.begin(), pages.end()));
}

void RunDelete(CommandContext &ctx) {
    long long page = 0, count = 1;
    if (!ctx.Integer("--page", 0, 65535, page, true) ||
        !ctx.Integer("--count", 1, 65536, count, false))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    int r = PSDelChar(module->handle(), module->address(), static_cast<int>(page),
                      static_cast<int>(count));
    if (r != 0) {
        FailWithResult(ctx.report, r, "delete failed");
        return;
    }
    char text[96];
    std::snprintf(
        text, sizeof text,
        Pick("删除指定地址成功!  (FingerID=%d)", "Delete the address success!  (FingerID=%d)"),
        static_cast<int>(page));
    ctx.report.Line(text);
    ctx.report.Field("page", page);
    ctx.report.Field("count", count);
}

void RunEmpty(CommandContext &ctx) {
    if (!ctx.args.Has("--yes")) {
        ctx.report.Fail(kExitUsage, "empty deletes every template of the module; add --yes");
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    int r = PSEmpty(module->handle(), module->address());
    if (r != 0) {
        FailWithResult(ctx.report, r, "emptying the library failed");
        return;
    }
    ctx.report.Line(Pick("删除成功!", "Success to clear!"));
}

void RunCount(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    int count = 0;
    int r = PSTemplateNum(module->handle(), module->address(), &count);
    if (r != 0) {
        FailWithResult(ctx.report, r,
                       Pick("读有效模板个数失败! ×", "Fail to read valid template number! ×"));
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, Pick("有效模板个数为 %d 个!", "Valid template number: %d"),
                  count);
    ctx.report.Line(text);
    ctx.report.Field("count", static_cast<long long>(count));
}

} // namespace cli
