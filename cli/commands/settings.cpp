// set: one module register (baud rate 4, security level 5, packet size 6). The old value comes
// from the information page so that the report can show the change.
#include "commands.h"

#include "baud_cache.h"
#include "exit_codes.h"
#include "language.h"
#include "numbers.h"

#include <cstdio>

namespace cli {

namespace {

// Filled before the module is opened, except shownOld, which needs the information page. value and
// shownNew hold the same choice in two units: 57600 baud is value 6 and shownNew 57600.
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
        setting.failure = Pick("设置波特率失败", "setting the baud rate failed");
        setting.success = Pick("波特率：%d -> %d", "baud rate: %d -> %d");
    } else if (ctx.args.Has("--packet-size")) {
        if (!ctx.Integer("--packet-size", 0, 3, value, true))
            return;
        setting = {6,
                   static_cast<int>(value),
                   0,
                   32 << value,
                   Pick("设置数据包大小失败", "setting the packet size failed"),
                   Pick("数据包大小：%d -> %d 字节", "packet size: %d -> %d bytes")};
    } else {
        if (!ctx.Integer("--security-level", 1, 5, value, true))
            return;
        setting = {5,
                   static_cast<int>(value),
                   0,
                   static_cast<int>(value),
                   Pick("设置安全等级失败", "setting the security level failed"),
                   Pick("安全等级：%d -> %d", "security level: %d -> %d")};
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
    ctx.report.ChangingModule();
    int r = PSWriteReg(module->handle(), module->address(), setting.reg, setting.value);
    if (r != 0) {
        FailWithResult(ctx.report, r, setting.failure);
        return;
    }
    // The port's remembered rate follows, so that the next command finds the module at once.
    if (setting.reg == 4 && module->serial())
        RememberBaudMultiple(module->port(), setting.value);
    char text[160];
    std::snprintf(text, sizeof text, setting.success, setting.shownOld, setting.shownNew);
    ctx.report.Line(text);
    ctx.report.Field("register", static_cast<long long>(setting.reg));
    ctx.report.Field("value", static_cast<long long>(setting.value));
    ctx.report.Field("old", static_cast<long long>(setting.shownOld));
    ctx.report.Field("new", static_cast<long long>(setting.shownNew));
}

} // namespace cli
