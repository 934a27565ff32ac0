#include "console_instructions.h"

#include "console_frames.h"

#include <algorithm>

namespace pb::console {

namespace {

using K = ParameterKind;

constexpr int kByteMax = 0xFF;
constexpr int kWordMax = 0xFFFF;
constexpr int kWordBytes = 4;
constexpr int kNotepadBytes = 32;

const Parameter kBuffer{"缓冲区号", "Buffer", K::Byte, "1"};
const Parameter kPage{"页码", "Page", K::Word, "0"};

const std::vector<Instruction> &Table() {
    static const std::vector<Instruction> table = {
        {0x01, "PSGetImage", false, {}},
        {0x02, "PSGenChar", false, {kBuffer}},
        {0x03, "PSMatch", false, {}},
        {0x04,
         "PSSearch",
         false,
         {kBuffer, {"起始页", "Start page", K::Word, "0"}, {"页数", "Pages", K::Word, "1000"}}},
        {0x05, "PSRegModule", false, {}},
        {0x06, "PSStoreChar", true, {kBuffer, kPage}},
        {0x07, "PSLoadChar", false, {kBuffer, kPage}},
        {0x0C, "PSDelChar", true, {kPage, {"个数", "Count", K::Word, "1"}}},
        {0x0D, "PSEmpty", true, {}},
        {0x0E,
         "PSWriteReg",
         true,
         {{"寄存器", "Register", K::Byte, "5"}, {"值", "Value", K::Byte, "3"}}},
        {0x0F, "PSReadParTable", false, {}},
        {0x10, "PSEnroll", true, {}},
        {0x11, "PSIdentify", false, {}},
        {0x12, "PSSetPwd", true, {{"新密码", "New password", K::Bytes4, "00000000"}}},
        {0x13, "PSVfyPwd", false, {{"密码", "Password", K::Bytes4, ""}}},
        {0x14, "PSGetRandomData", false, {}},
        {0x15, "PSSetChipAddr", true, {{"新地址", "New address", K::Bytes4, "FFFFFFFF"}}},
        {0x17, "PSPortControl", true, {{"开关", "On/off", K::Byte, "1"}}},
        {0x18,
         "PSWriteInfo",
         true,
         {{"记事本页", "Notepad page", K::Byte, "0"},
          {"数据", "Data", K::Bytes32,
           "00000000000000000000000000000000"
           "00000000000000000000000000000000"}}},
        {0x19, "PSReadInfo", false, {{"记事本页", "Notepad page", K::Byte, "0"}}},
        {0x1B,
         "PSHighSpeedSearch",
         false,
         {kBuffer, {"起始页", "Start page", K::Word, "0"}, {"页数", "Pages", K::Word, "1000"}}},
        {0x1C, "PSGenBinImage", false, {{"类型", "Kind", K::Byte, "0"}}},
        {0x1D, "PSTemplateNum", false, {}},
        {0x1E,
         "PSDoUserDefine",
         true,
         {{"参数1", "First", K::Byte, "0"}, {"参数2", "Second", K::Byte, "0"}}},
        {0x1F, "PSReadIndexTable", false, {{"索引页", "Index page", K::Byte, "0"}}},
        {0x29, "PSGetImage_Enroll", false, {}},
        {kOtherCode,
         "",
         true,
         {{"指令", "Instruction", K::Byte, "0x1D"}, {"参数", "Parameters", K::HexBytes, ""}}},
    };
    return table;
}

// A number in decimal or with a 0x prefix in hex, within 0..max.
std::optional<int> Number(const QString &text, int max) {
    const QString t = text.trimmed();
    bool ok = false;
    const int value =
        t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}

QString Utf8(bool chinese, const char *zh, const char *en) {
    return QString::fromUtf8(chinese ? zh : en);
}

} // namespace

std::span<const Instruction> Instructions() {
    return Table();
}

const Instruction &OtherInstruction() {
    return Table().back();
}

std::optional<QByteArray> ParameterBytes(const Instruction &instruction,
                                         const std::vector<QString> &values, bool chinese,
                                         QString *error) {
    QByteArray bytes;
    for (size_t i = 0; i < instruction.parameters.size(); ++i) {
        const Parameter &p = instruction.parameters[i];
        const QString value = i < values.size() ? values[i] : QString();
        const QString name = Utf8(chinese, p.chinese, p.english);
        auto refuse = [&](const char *zh, const char *en) {
            *error = name + ": " + Utf8(chinese, zh, en);
            return std::nullopt;
        };
        switch (p.kind) {
        case K::Byte: {
            const auto n = Number(value, kByteMax);
            if (!n)
                return refuse("应为 0 到 255", "a number from 0 to 255");
            bytes.append(static_cast<char>(*n));
            break;
        }
        case K::Word: {
            const auto n = Number(value, kWordMax);
            if (!n)
                return refuse("应为 0 到 65535", "a number from 0 to 65535");
            bytes.append(static_cast<char>(*n >> 8));
            bytes.append(static_cast<char>(*n & kByteMax));
            break;
        }
        case K::Bytes4:
        case K::Bytes32:
        case K::HexBytes: {
            const auto hex = HexBytes(value);
            const int wanted = p.kind == K::Bytes4    ? kWordBytes
                               : p.kind == K::Bytes32 ? kNotepadBytes
                                                      : -1;
            if (!hex || (wanted >= 0 && hex->size() != wanted))
                return p.kind == K::Bytes4 ? refuse("应为 4 个十六进制字节", "4 hex bytes")
                       : p.kind == K::Bytes32 ? refuse("应为 32 个十六进制字节", "32 hex bytes")
                                              : refuse("应为十六进制字节", "hex bytes");
            bytes.append(*hex);
            break;
        }
        }
    }
    return bytes;
}

bool ChangesModule(int code) {
    const auto table = Instructions();
    const auto known = std::find_if(table.begin(), table.end() - 1,
                                    [code](const Instruction &i) { return i.code == code; });
    return known == table.end() - 1 || known->changesModule;
}

} // namespace pb::console
