// trace FILE: the rows of a saved frame trace (the frame monitor's pcapng file, or the library's
// text trace of VANTOR_TRACE), one per command, answer, data transfer, bulk or SCSI transfer
// or event, as the frame monitor folds them; --errors keeps the rows that went wrong.
#include "commands.h"

#include "exit_codes.h"
#include "language.h"
#include "trace/monitor_entries.h"
#include "trace/trace_file.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

// The trace reader keeps the namespace it had in the program.
namespace trace = pb::trace;
using trace::LineKind;
using trace::MonitorEntry;
using Kind = MonitorEntry::Kind;

std::string Hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// What the row is: the instruction of a command, the confirmation code of an answer ...
std::string What(const MonitorEntry &entry) {
    const bool out = entry.direction == trace::Direction::Sent;
    switch (entry.kind) {
    case Kind::Command:
        return (entry.name.empty() ? "instruction" : entry.name) + " (" + Hex2(entry.instruction) +
               "h)";
    case Kind::Answer: return "answer " + Hex2(entry.confirmation) + "h";
    case Kind::Data: return "data, " + std::to_string(entry.packets) + " packets";
    case Kind::Transfer:
        if (entry.lines.back().kind == LineKind::Control)
            return "control step";
        if (entry.lines.back().kind == LineKind::Scsi)
            return out ? "SCSI EFh write" : "SCSI EFh read";
        return out ? "bulk out" : "bulk in";
    case Kind::Noise: return "noise";
    case Kind::Timeout: return "timeout";
    case Kind::Invalid: return "invalid frame";
    case Kind::Other: break;
    }
    return "frame";
}

// The bytes of the row: a transfer's bytes moved, a data stream's payload, else the bytes
// traced.
long long Length(const MonitorEntry &entry) {
    if (entry.kind == Kind::Data || entry.kind == Kind::Transfer)
        return entry.dataBytes;
    long long bytes = 0;
    for (const trace::TracedFrame &line : entry.lines)
        bytes += static_cast<long long>(line.bytes.size());
    return bytes;
}

// What went wrong in the row, the monitor's marks in words; empty when nothing did.
std::string ErrorMark(const MonitorEntry &entry) {
    std::string mark;
    const auto add = [&mark](const char *what) {
        mark += (mark.empty() ? "" : ", ") + std::string(what);
    };
    if (entry.kind == Kind::Answer && entry.confirmation > 0)
        add("error code");
    if (entry.checksumBad)
        add("bad checksum");
    if (entry.failed)
        add("failed");
    if (entry.retried)
        add("retried");
    if (entry.timedOut || entry.kind == Kind::Timeout)
        add("timed out");
    if (entry.abandoned)
        add("abandoned");
    if (entry.kind == Kind::Invalid)
        add("invalid");
    if (entry.kind == Kind::Noise)
        add("noise");
    return mark;
}

std::string ReadError(const trace::TraceFileContents &contents) {
    using E = trace::TraceFileError;
    switch (contents.error) {
    case E::None: break;
    case E::CannotOpen: return Pick("无法打开文件", "the file cannot be opened");
    case E::NotRegular:
        return Pick("这不是普通文件 (目录、管道或设备)",
                    "this is not a regular file (a folder, a pipe or a device)");
    case E::TooLarge:
        return std::string(Pick("文件太大 (最多 ", "the file is too large (at most ")) +
               std::to_string(trace::kMaxTraceFileBytes >> 20) + Pick(" MB, ", " MB and ") +
               std::to_string(trace::kMaxTraceLines) + Pick(" 行)", " lines)");
    case E::NotATrace: return Pick("这不是帧跟踪文件", "this is not a frame trace file");
    case E::Damaged:
        return std::string(Pick("跟踪文件已损坏 (从第 ", "the trace file is damaged (from byte ")) +
               std::to_string(contents.errorOffset) + Pick(" 字节起)", " on)");
    case E::OtherLinkType:
        return Pick("这个 pcapng 文件不是 PrintBench 的帧跟踪 (链路类型不同)",
                    "this pcapng file is not a PrintBench frame trace (another link type)");
    case E::ReadFailed: return Pick("读取文件失败", "the file could not be read");
    }
    return {};
}

} // namespace

void RunTrace(CommandContext &ctx) {
    const std::vector<std::string> &operands = ctx.args.operands;
    if (operands.size() != 1) {
        ctx.report.Fail(kExitUsage, "trace takes one FILE");
        return;
    }
    const std::string &path = operands.front();
    const bool errorsOnly = ctx.args.Has("--errors");
    const trace::TraceFileContents contents = trace::ReadTraceFile(path);
    if (contents.error != trace::TraceFileError::None) {
        ctx.report.Fail(kExitFile, "'" + path + "': " + ReadError(contents));
        return;
    }
    trace::EntryBuilder builder;
    for (const trace::TracedFrame &line : contents.lines)
        builder.add(line);
    Report::TextObjects rows;
    for (const MonitorEntry &entry : builder.entries()) {
        const std::string error = ErrorMark(entry);
        if (errorsOnly && error.empty())
            continue;
        const std::string time = trace::TimeText(entry.micros);
        const bool sent = entry.direction == trace::Direction::Sent;
        const std::string what = What(entry);
        const std::string length = std::to_string(Length(entry));
        ctx.report.Line(time + ' ' + entry.link + ' ' + (sent ? '>' : '<') + ' ' + what + ' ' +
                        length + (error.empty() ? "" : " ! " + error));
        rows.push_back({{"time", time},
                        {"link", entry.link},
                        {"direction", sent ? "sent" : "received"},
                        {"what", what},
                        {"length", length},
                        {"error", error}});
    }
    ctx.report.Field("file", path);
    ctx.report.Field("rows", std::move(rows));
}

} // namespace cli
