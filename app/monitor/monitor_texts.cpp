/*
 * Turns a monitor entry into display text: the frame, details and timing cells of a row, the named
 * fields of the details pane, and the hex dump. FrameCell, DetailsCell and EntryFields branch on
 * the entry's kind; EntryFields splits the traced lines into frame parts afresh on every call and
 * borrows TimingCell for the rate. An entry must hold at least one line, because these functions
 * take its first or last line without checking. Nothing is cached here and the language is looked
 * up for each text, so after a language switch the texts have to be asked for again.
 */
#include "monitor_texts.h"

#include "../shell/program_state.h"

namespace pb {

namespace {

using trace::LineKind;
using trace::MonitorEntry;
using Kind = MonitorEntry::Kind;

// Bytes per dump row; half of it places the gap in the middle of the hex column, so it should stay
// even.
constexpr int kDumpWidth = 16;
constexpr std::int64_t kMicrosPerMilli = 1000;
// Decimal kilobytes: a rate of 11520 bytes per second shows as 11.52 kB/s.
constexpr double kBytesPerKilobyte = 1000.0;
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;

// Two upper-case digits of the low byte, so 10 gives "0A". A negative value means a masked byte
// and gives "**", the same mark the trace uses.
QString Hex2(int value) {
    return value < 0 ? QString("**") : QString("%1").arg(value & 0xFF, 2, 16, QChar('0')).toUpper();
}

QString Hex(const std::vector<int> &bytes) {
    return QString::fromStdString(trace::HexBytes(bytes));
}

QString PacketIdText(int id) {
    switch (id) {
    case 0x01: return MonitorText("命令", "command");
    case 0x02: return MonitorText("数据", "data");
    case 0x07: return MonitorText("应答", "answer");
    case 0x08: return MonitorText("最后数据包", "last data packet");
    default: return MonitorText("未知", "unknown");
    }
}

// Exact match on the link name from the trace. It decides both whether a transfer gets a SCSI
// command field and whether its row is worded as SCSI or bulk.
bool IsUdisk(const MonitorEntry &entry) {
    return entry.link == "udisk";
}

// The fields of one frame: start code, address, identifier, length, payload, checksum.
void AddFrameFields(QList<DetailField> &fields, const trace::TracedFrame &line, int depth) {
    const trace::FrameParts parts = trace::Split(line);
    // A malformed frame has no parts worth listing, so its raw bytes become the one field, marked
    // as wrong, and the rest is skipped.
    if (!parts.wellFormed) {
        fields.append({MonitorText("帧", "Frame"),
                       MonitorText("不完整或格式错误: %1", "incomplete or malformed: %1")
                           .arg(Hex(line.bytes)),
                       depth, true});
        return;
    }
    // A constant, not read from the bytes; only a well-formed frame gets this far.
    fields.append({MonitorText("起始码", "Start code"), "EF 01", depth});
    fields.append({MonitorText("地址", "Address"),
                   QString("%1").arg(parts.address, 8, 16, QChar('0')).toUpper(), depth});
    fields.append({MonitorText("包标识", "Packet identifier"),
                   QString("%1h (%2)").arg(Hex2(parts.packetId), PacketIdText(parts.packetId)),
                   depth});
    // The length as the frame carries it, which counts the two checksum bytes too: a payload of
    // one byte shows 3.
    fields.append({MonitorText("长度", "Length"), QString::number(parts.length), depth});
    fields.append({MonitorText("数据", "Payload"), Hex(parts.payload), depth});
    QString checksum;
    // Marks the field as wrong only if both checksums are known. A masked checksum is negative and
    // cannot be compared, so it is never marked.
    const bool bad = parts.checksum >= 0 && parts.expectedChecksum >= 0 && !parts.checksumGood();
    if (parts.checksum < 0)
        checksum = MonitorText("** (已隐藏)", "** (masked)");
    else if (parts.checksumGood())
        checksum = QString("%1 ✓ ").arg(parts.checksum, 4, 16, QChar('0')).toUpper() +
                   MonitorText("正确", "good");
    else
        checksum = QString("%1 ✗ ").arg(parts.checksum, 4, 16, QChar('0')).toUpper() +
                   MonitorText("错误 (应为 %1)", "bad (expected %1)")
                       .arg(QString("%1").arg(parts.expectedChecksum, 4, 16, QChar('0')).toUpper());
    fields.append({MonitorText("校验和", "Checksum"), checksum, depth, bad});
}

QString ResultWord(bool ok) {
    return ok ? MonitorText("成功", "ok") : MonitorText("失败", "failed");
}

// A transfer line: the control step, a bulk attempt or the SCSI command that carried it.
void AddTransferFields(QList<DetailField> &fields, const MonitorEntry &entry,
                       const trace::TracedFrame &line) {
    // A control line uses the general members in its own way: attempt holds the flag and asked the
    // length. It carries no bulk data, so it ends here with one field.
    if (line.kind == LineKind::Control) {
        fields.append({MonitorText("控制步骤", "Control step"),
                       MonitorText("标志 %1, 长度 %2, %3", "flag %1, length %2, %3")
                           .arg(line.attempt)
                           .arg(line.asked)
                           .arg(ResultWord(line.ok)),
                       0, !line.ok});
        return;
    }
    const bool out = line.direction == trace::Direction::Sent;
    if (IsUdisk(entry)) {
        // The command descriptor block the link sends for it: EFh, direction, length.
        const std::uint32_t length = static_cast<std::uint32_t>(line.asked);
        // Rebuilt from the line's direction and asked length, not taken from traced bytes. The
        // length goes in with its highest byte first: 16384 is 4000h and gives 00 00 40 00. The
        // unsigned type keeps the shifts free of sign bits.
        const std::vector<int> cdb = {0xEF,
                                      out ? 0x01 : 0x02,
                                      int(length >> 24 & 0xFF),
                                      int(length >> 16 & 0xFF),
                                      int(length >> 8 & 0xFF),
                                      int(length & 0xFF),
                                      0,
                                      0,
                                      0,
                                      0};
        fields.append({MonitorText("SCSI 命令", "SCSI command"), Hex(cdb), 0});
    }
    // One field per attempt, marked as wrong when that attempt failed, so a retried transfer lists
    // its failures beside the attempt that worked.
    fields.append(
        {MonitorText("第 %1 次尝试", "Attempt %1").arg(line.attempt),
         MonitorText("请求 %1 字节, 传输 %2 字节, %3", "asked %1 bytes, moved %2 bytes, %3")
             .arg(line.asked)
             .arg(line.moved)
             .arg(ResultWord(line.ok)),
         0, !line.ok});
}

} // namespace

// Picks the language at the moment of the call, so a stored result keeps the old language. Both
// texts must be UTF-8, and their place markers must match, since callers fill in the same
// arguments for either.
QString MonitorText(const char *chinese, const char *english) {
    return IsChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// Picks the unit by size: 850 gives "850 µs", 12345 gives "12.3 ms" and 2500000 gives "2.50 s". A
// negative span means unknown and gives an empty text, while 0 is a real span.
QString SpanText(std::int64_t micros) {
    if (micros < 0)
        return {};
    if (micros < kMicrosPerMilli)
        return QString::fromUtf8("%1 µs").arg(micros);
    if (micros < trace::kMicrosPerSecond)
        return QString("%1 ms").arg(static_cast<double>(micros) / kMicrosPerMilli, 0, 'f', 1);
    return QString("%1 s").arg(static_cast<double>(micros) / trace::kMicrosPerSecond, 0, 'f', 2);
}

QString DirectionText(trace::Direction direction) {
    return direction == trace::Direction::Sent ? MonitorText("PC → 模块", "PC → module")
                                               : MonitorText("模块 → PC", "module → PC");
}

QString FrameCell(const MonitorEntry &entry) {
    const bool out = entry.direction == trace::Direction::Sent;
    switch (entry.kind) {
    case Kind::Command: {
        const QString name = QString::fromStdString(entry.name);
        // Both values go in with one arg() call, which fills the markers in a single pass and so
        // never reads a marker out of the inserted name.
        return QString("%1 (%2h)")
            .arg(name.isEmpty() ? MonitorText("指令", "instruction") : name,
                 Hex2(entry.instruction));
    }
    case Kind::Answer: return MonitorText("应答 %1h", "answer %1h").arg(Hex2(entry.confirmation));
    case Kind::Data: return MonitorText("数据 %1 包", "data, %1 packets").arg(entry.packets);
    case Kind::Transfer:
        // The last line tells what the transfer has come to. The control test stands before the
        // link test, so a control step is named as such on a UDisk link too.
        if (entry.lines.back().kind == LineKind::Control)
            return MonitorText("控制步骤", "control step");
        if (IsUdisk(entry))
            return out ? MonitorText("SCSI EFh 写", "SCSI EFh write")
                       : MonitorText("SCSI EFh 读", "SCSI EFh read");
        return out ? MonitorText("批量输出", "bulk out") : MonitorText("批量输入", "bulk in");
    case Kind::Noise: return MonitorText("噪声", "noise");
    case Kind::Timeout: return MonitorText("超时", "timeout");
    case Kind::Invalid: return MonitorText("无效帧", "invalid frame");
    // Leaves the switch for the general text below, which also serves a kind without a case.
    case Kind::Other: break;
    }
    return MonitorText("帧", "frame");
}

QString DetailsCell(const MonitorEntry &entry, const CodeTextOf &codeText) {
    const trace::TracedFrame &line = entry.lines.front();
    QString details;
    switch (entry.kind) {
    case Kind::Command: details = Hex(entry.parameters); break;
    case Kind::Answer:
        // codeText may be an empty function, and calling one would throw; the cell then shows only
        // the parameters, if there are some.
        details = codeText ? codeText(entry.confirmation) : QString();
        if (!entry.parameters.empty())
            details += "  [" + Hex(entry.parameters) + "]";
        break;
    case Kind::Data:
        details = MonitorText("%1 字节", "%1 bytes").arg(entry.dataBytes);
        // Abandoned is tested before unfinished, so a broken-off transfer does not get the "…" of
        // one still under way.
        if (entry.abandoned)
            details += MonitorText(", 已中断", ", abandoned");
        else if (!entry.finished)
            details += QString::fromUtf8(" …");
        break;
    case Kind::Transfer: {
        const trace::TracedFrame &last = entry.lines.back();
        if (last.kind == LineKind::Control)
            return MonitorText("长度 %1, 失败", "length %1, failed").arg(last.asked);
        details = MonitorText("%1 字节", "%1 bytes").arg(entry.dataBytes);
        // Compares the last attempt's own figures, so a short transfer shows both numbers, such as
        // "100 bytes (asked 512)".
        if (last.moved != last.asked)
            details += MonitorText(" (请求 %1)", " (asked %1)").arg(last.asked);
        // Attempts are numbered, so the number on the last line serves as the count.
        if (entry.retried)
            details += MonitorText(", 重试 %1 次", ", %1 attempts").arg(last.attempt);
        if (entry.failed)
            details += MonitorText(", 失败", ", failed");
        break;
    }
    case Kind::Noise:
        // For noise, asked holds the number of bytes skipped; the bytes themselves are added only
        // if the trace has them.
        details = MonitorText("起始码前 %1 字节", "%1 bytes before a start code").arg(line.asked);
        if (!line.bytes.empty())
            details += ": " + Hex(line.bytes);
        break;
    case Kind::Timeout:
        // For a timeout, asked holds the time limit in milliseconds, and the line's bytes are
        // whatever arrived before it ran out.
        details = MonitorText("无应答 (时限 %1 ms)", "no answer (limit %1 ms)").arg(line.asked);
        if (!line.bytes.empty())
            details += MonitorText(", 已收到 %1 字节", ", %1 bytes came").arg(line.bytes.size());
        break;
    case Kind::Invalid:
    case Kind::Other: details = Hex(line.bytes); break;
    }
    return details;
}

QString TimingCell(const MonitorEntry &entry) {
    // Tested before the round trip, so a command that timed out says so whatever its roundTrip
    // holds.
    if (entry.kind == Kind::Command && entry.timedOut)
        return MonitorText("无应答", "no answer");
    if ((entry.kind == Kind::Command || entry.kind == Kind::Answer) && entry.roundTrip >= 0)
        return SpanText(entry.roundTrip);
    // Only serial data gets a rate; other links leave the cell empty, as does a rate of zero or
    // less.
    if (entry.kind == Kind::Data && entry.link == "serial") {
        const double rate = trace::DataRate(entry);
        if (rate > 0)
            return QString("%1 kB/s").arg(rate / kBytesPerKilobyte, 0, 'f', 2);
    }
    return {};
}

// Fields common to all kinds come first, then those of the kind. In each field the third value is
// the depth (0 for the entry, 1 for a packet's parts) and the fourth marks it as wrong; both may
// be left out.
QList<DetailField> EntryFields(const MonitorEntry &entry, const CodeTextOf &codeText) {
    QList<DetailField> fields;
    fields.append(
        {MonitorText("时间", "Time"), QString::fromStdString(trace::TimeText(entry.micros))});
    if (entry.sincePrevious >= 0)
        fields.append(
            {MonitorText("距上一行", "Since the line before"), SpanText(entry.sincePrevious)});
    fields.append({MonitorText("链路", "Link"), QString::fromStdString(entry.link)});
    fields.append({MonitorText("方向", "Direction"), DirectionText(entry.direction)});
    switch (entry.kind) {
    case Kind::Command:
    case Kind::Answer:
    case Kind::Other:
        AddFrameFields(fields, entry.lines.front(), 0);
        if (entry.kind == Kind::Command)
            fields.append({MonitorText("指令", "Instruction"),
                           QString("%1h %2").arg(Hex2(entry.instruction),
                                                 QString::fromStdString(entry.name))});
        // An answer always shows its code, a command only once its confirmation is no longer
        // negative. Every code but 0 is marked as wrong.
        if (entry.kind == Kind::Answer || (entry.kind == Kind::Command && entry.confirmation >= 0))
            fields.append(
                {MonitorText("确认码", "Confirmation code"),
                 QString("%1h %2").arg(Hex2(entry.confirmation),
                                       codeText ? codeText(entry.confirmation) : QString()),
                 0, entry.confirmation != 0});
        if (entry.roundTrip >= 0)
            fields.append({MonitorText("往返时间", "Round trip"), SpanText(entry.roundTrip)});
        if (entry.timedOut)
            fields.append({MonitorText("应答", "Answer"),
                           MonitorText("在时限内没有应答", "none within the time limit"), 0, true});
        break;
    case Kind::Data: {
        fields.append({MonitorText("数据包", "Packets"), QString::number(entry.packets)});
        fields.append({MonitorText("数据字节", "Data bytes"), QString::number(entry.dataBytes)});
        fields.append({MonitorText("结束", "Ended"),
                       entry.finished ? MonitorText("最后数据包已到", "with its last packet")
                       : entry.abandoned ? MonitorText("中断 (未见最后数据包)",
                                                       "abandoned before its last packet")
                                         : MonitorText("进行中", "under way"),
                       0, entry.abandoned});
        // For a data entry TimingCell returns either a rate or nothing, so its text can stand
        // under this label as it is.
        const QString timing = TimingCell(entry);
        if (!timing.isEmpty())
            fields.append({MonitorText("速率", "Rate"), timing});
        int number = 0;
        for (const trace::TracedFrame &line : entry.lines) {
            const trace::FrameParts parts = trace::Split(line);
            // A heading at depth 0, followed by the packet's own fields at depth 1. The order
            // matters, as only position and depth tie the fields to their packet.
            fields.append({MonitorText("第 %1 包", "Packet %1").arg(++number),
                           QString::fromStdString(trace::TimeText(line.micros)), 0,
                           parts.wellFormed && !parts.checksumGood() && parts.checksum >= 0});
            AddFrameFields(fields, line, 1);
        }
        break;
    }
    case Kind::Transfer:
        for (const trace::TracedFrame &line : entry.lines)
            AddTransferFields(fields, entry, line);
        break;
    case Kind::Noise:
        fields.append({MonitorText("跳过的字节", "Bytes skipped"),
                       QString::number(entry.lines.front().asked)});
        break;
    case Kind::Timeout:
        fields.append({MonitorText("时限", "Time limit"),
                       QString("%1 ms").arg(entry.lines.front().asked), 0, true});
        if (!entry.lines.front().bytes.empty())
            fields.append({MonitorText("已收到", "Received"), Hex(entry.lines.front().bytes)});
        break;
    case Kind::Invalid:
        fields.append({MonitorText("帧头", "Header"), Hex(entry.lines.front().bytes), 0, true});
        break;
    }
    return fields;
}

// Rows of offset, hex and ASCII for each traced line; the offset starts again at 0000 with every
// line. An entry without bytes gives an empty text.
QString HexDump(const MonitorEntry &entry) {
    QStringList out;
    const bool several = entry.lines.size() > 1;
    int number = 0;
    for (const trace::TracedFrame &line : entry.lines) {
        ++number;
        if (line.bytes.empty())
            continue;
        if (several)
            out << MonitorText("— 第 %1 行 —", "— line %1 —").arg(number);
        for (size_t at = 0; at < line.bytes.size(); at += kDumpWidth) {
            QString hex, ascii;
            // Runs the full width even past the last byte, to pad the row. With 20 bytes, row 0010
            // holds 4 bytes and 12 blank cells, so its ASCII column lines up with the row above.
            for (size_t i = at; i < at + kDumpWidth; ++i) {
                // Stands before the end check so that short rows get the middle gap as well.
                if (i == at + kDumpWidth / 2)
                    hex += ' ';
                if (i >= line.bytes.size()) {
                    hex += "   ";
                    continue;
                }
                const int byte = line.bytes[i];
                hex += Hex2(byte) + ' ';
                // One character per byte: "*" for a masked one, the character itself from 20h to
                // 7Eh, and "." for the rest, which keeps control bytes out of the pane.
                ascii += byte < 0                                            ? QChar('*')
                         : byte >= kFirstPrintable && byte <= kLastPrintable ? QChar(byte)
                                                                             : QChar('.');
            }
            // The offset goes in first, while the pattern holds no dumped text. Hex and ASCII
            // follow in one call, so a "%1" among the dumped characters stays as it is.
            out << QString("%1  %2 %3").arg(at, 4, 16, QChar('0')).arg(hex, ascii);
        }
    }
    return out.join('\n');
}

} // namespace pb
