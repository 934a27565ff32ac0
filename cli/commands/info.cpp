// open and info: find the module, check the password, and show what the module reports.
#include "commands.h"

#include "language.h"

namespace cli {

namespace {

// Both commands get their session from ctx.OpenModule and describe it with the same opening line.
// A null session ends the command at once, with nothing added here. The info command reads all
// parameters before it prints, so a failed read does not leave a half-filled result behind.
std::string OpenedLine(const ModuleSession &module) {
    std::string line = std::string(Pick("已打开 ", "Opened ")) + module.name();
    // The rate is shown only for a serial link: a multiple of 6 gives 9600 * 6 = 57600 baud.
    if (module.serial())
        line += Pick("，波特率 ", " at ") + std::to_string(9600 * module.baudMultiple()) +
                Pick("", " baud");
    return line;
}

} // namespace

void RunOpen(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    ctx.report.Line(OpenedLine(*module));
}

void RunInfo(CommandContext &ctx) {
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    benchcore::ModuleInfo info;
    if (!module->ReadInfo(info, ctx.report))
        return;
    ctx.report.Line(OpenedLine(*module));
    std::string text = TerminalText(benchcore::HardwareInfoText(info, ChineseLocale()));
    // The empty check must come first, because back() on an empty string is undefined. One newline
    // at most is removed.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    ctx.report.Line(text);
    Report &r = ctx.report;
    r.Field("capacity", static_cast<long long>(info.capacity));
    r.Field("security_level", static_cast<long long>(info.securityLevel));
    r.Field("address", benchcore::AddressHex(info));
    r.Field("packet_size_code", static_cast<long long>(info.packetSizeCode));
    r.Field("packet_size", static_cast<long long>(benchcore::PacketSizeBytes(info.packetSizeCode)));
    r.Field("baud_multiple", static_cast<long long>(info.baudMultiple));
    // This rate comes from the parameters just read, while the opening line uses the session's own
    // multiple.
    r.Field("module_baud", static_cast<long long>(9600 * info.baudMultiple));
    r.Field("model", info.model);
    r.Field("version", info.version);
    r.Field("sensor", info.sensor);
}

} // namespace cli
