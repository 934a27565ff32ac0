// notepad-read, notepad-write and random: the module's 16 notepad pages of 32 bytes and its
// random number.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "notepad_messages.h"

#include <cstdio>

namespace cli {

namespace {

// The notepad commands move one page as a fixed block of bytes and show it as text through
// FormatNotepadText, from which this helper drops one final blank. Reading and writing therefore
// report "hex" in the same form. For a write, the options and the text are checked in full before
// the module is opened, so a typing error changes nothing there.
std::string WithoutTrailingBlank(std::string text) {
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

void RunNotepadRead(CommandContext &ctx) {
    long long page = 0;
    if (!ctx.Integer("--page", 0, 15, page, true))
        return;
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    // The braces zero the page before the module fills it.
    benchcore::NotepadPage data{};
    int r = PSReadInfo(module->handle(), module->address(), static_cast<int>(page), data.data());
    if (r != 0) {
        FailWithResult(ctx.report, r, Pick("读记事本失败", "reading the notepad failed"));
        return;
    }
    std::string text = WithoutTrailingBlank(benchcore::FormatNotepadText(data));
    ctx.report.Line(text);
    ctx.report.Field("page", page);
    ctx.report.Field("hex", text);
}

void RunNotepadWrite(CommandContext &ctx) {
    long long page = 0;
    std::string hex;
    if (!ctx.Integer("--page", 0, 15, page, true) || !ctx.Text("--hex", hex, false))
        return;
    if (!ctx.args.Has("--hex")) {
        ctx.report.Fail(kExitUsage, "--hex is required (\"\" writes 32 zero bytes)");
        return;
    }
    benchcore::NotepadPage data{};
    benchcore::NotepadParse parsed = benchcore::ParseNotepadText(hex, data);
    if (parsed != benchcore::NotepadParse::Ok) {
        ctx.report.Fail(kExitUsage, std::string("--hex: ") + NotepadParseMessage(parsed));
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    ctx.report.ChangingModule();
    int r = PSWriteInfo(module->handle(), module->address(), static_cast<int>(page), data.data());
    if (r != 0) {
        FailWithResult(ctx.report, r, Pick("写记事本失败", "writing the notepad failed"));
        return;
    }
    ctx.report.Line(std::string(Pick("已写入记事本第 ", "notepad page ")) + std::to_string(page) +
                    Pick(" 页", " written"));
    ctx.report.Field("page", page);
    ctx.report.Field("hex", WithoutTrailingBlank(benchcore::FormatNotepadText(data)));
}

void RunRandom(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    unsigned char bytes[4] = {0, 0, 0, 0};
    int r = PSGetRandomData(module->handle(), module->address(), bytes);
    if (r != 0) {
        FailWithResult(ctx.report, r, Pick("读取随机数失败", "reading a random number failed"));
        return;
    }
    // Four bytes make eight digits, and the ninth place is for the terminating zero. Bytes 0A FF
    // 00 01 give "0AFF0001", as %02X keeps leading zeros.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    ctx.report.Line(std::string(Pick("随机数：", "random: ")) + hex);
    ctx.report.Field("random", std::string(hex));
}

} // namespace cli
