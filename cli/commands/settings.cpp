// set: one module register (baud rate 4, security level 5, packet size 6). The old value comes
// from the information page so that the report can show the change.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "numbers.h"

#include <cstdio>

namespace cli {

namespace {

struct Setting {
    int reg;
    int value;              // written to the register
    int shownOld, shownNew; // in the units people use: baud, bytes, level
    const char *failure;
    const char *success;
};

} // namespace

void RunSet(CommandContext &ctx) {
    const int given =
        ctx.args.Has("--baud") + ctx.args.Has("--packet-size") + ctx.args.Has("--security-level");
    if (given != 1) {
        ctx.report.Fail(kExitUsage,
                        "give exactly one of --baud, --packet-size and --security-level");
        return;
    }
    Setting setting{};
    long long value = 0;
    if (const std::string *baud = ctx.args.Value("--baud")) {
        if (!ParseBaudRate(*baud, setting.value)) {
            ctx.report.Fail(kExitUsage, "--baud needs 9600, 19200, 38400, 57600 or 115200, not '" +
                                            *baud + "'");
            return;
        }
        setting.reg = 4;
        setting.shownNew = 9600 * setting.value;
        setting.failure = Pick("设置波特率失败!", "Failure of the baud rate settings.");
        setting.success = Pick("设置波特率成功!\r\n当前波特率: %d  (%d->%d)",
                               "Baud rate setting success!\r\nCurrent Baudrate: %d  (%d->%d)");
    } else if (ctx.args.Has("--packet-size")) {
        if (!ctx.Integer("--packet-size", 0, 3, value, true))
            return;
        setting = {6,
                   static_cast<int>(value),
                   0,
                   32 << value,
                   Pick("设置数据包大小失败!", "Set packet size failure."),
                   Pick("设置数据包大小成功!\r\n当前数据包大小: %d  (%d->%d)",
                        "Set packet size success!\r\nCurrent packet size: %d  (%d->%d)")};
    } else {
        if (!ctx.Integer("--security-level", 1, 5, value, true))
            return;
        setting = {
            5,
            static_cast<int>(value),
            0,
            static_cast<int>(value),
            Pick("设置安全等级失败!", "Set the security level of failure."),
            Pick("设置安全等级成功!\r\n当前安全等级: %d  (%d->%d)",
                 "Set the security level of success!\r\nCurrent secure level: %d  (%d->%d)")};
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    setting.shownOld = setting.reg == 4   ? 9600 * info.baudMultiple
                       : setting.reg == 6 ? benchcore::PacketSizeBytes(info.packetSizeCode)
                                          : info.securityLevel;
    int r = PSWriteReg(module->handle(), module->address(), setting.reg, setting.value);
    if (r != 0) {
        FailWithResult(ctx.report, r, setting.failure);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, setting.success, setting.shownNew, setting.shownOld,
                  setting.shownNew);
    ctx.report.Line(TerminalText(text));
    ctx.report.Field("register", static_cast<long long>(setting.reg));
    ctx.report.Field("value", static_cast<long long>(setting.value));
    ctx.report.Field("old", static_cast<long long>(setting.shownOld));
    ctx.report.Field("new", static_cast<long long>(setting.shownNew));
}

} // namespace cli
