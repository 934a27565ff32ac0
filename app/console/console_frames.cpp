#include "console_frames.h"

#include <QRegularExpression>

namespace pb::console {

namespace {

constexpr int kHeaderBytes = 9; // EF 01, address 4, identifier, length 2
constexpr int kChecksumBytes = 2;
constexpr int kIdentifierAt = 6;
constexpr int kLengthAt = 7;
constexpr int kLongestFrame = 350;
constexpr char kCommandId = 0x01;

quint16 Sum(const QByteArray &bytes, int from, int to) {
    quint16 sum = 0;
    for (int i = from; i < to; ++i)
        sum = static_cast<quint16>(sum + static_cast<quint8>(bytes[i]));
    return sum;
}

void PutWord(QByteArray &bytes, int at, quint16 value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

} // namespace

std::optional<QByteArray> HexBytes(const QString &text) {
    QString digits = text;
    digits.remove(QRegularExpression("0[xX](?=[0-9A-Fa-f])"));
    digits.remove(QRegularExpression("[\\s,]"));
    if (digits.size() % 2 != 0 || digits.contains(QRegularExpression("[^0-9A-Fa-f]")))
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

QString HexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray CommandFrame(unsigned int address, int instruction, const QByteArray &params) {
    const int payload = 1 + static_cast<int>(params.size());
    if (kHeaderBytes + payload + kChecksumBytes > kLongestFrame)
        return {};
    QByteArray frame("\xEF\x01", 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(static_cast<char>((address >> shift) & 0xFF));
    frame.append(kCommandId);
    frame.append(2, '\0');
    frame.append(static_cast<char>(instruction));
    frame.append(params);
    frame.append(2, '\0');
    return WithLengthAndChecksum(frame);
}

QByteArray WithLengthAndChecksum(const QByteArray &frame) {
    if (frame.size() < kHeaderBytes + kChecksumBytes)
        return frame;
    QByteArray whole = frame;
    PutWord(whole, kLengthAt, static_cast<quint16>(whole.size() - kHeaderBytes));
    const int sumEnd = static_cast<int>(whole.size()) - kChecksumBytes;
    PutWord(whole, sumEnd, Sum(whole, kIdentifierAt, sumEnd));
    return whole;
}

bool FrameIsWhole(const QByteArray &frame) {
    return frame.size() >= kHeaderBytes + kChecksumBytes && WithLengthAndChecksum(frame) == frame;
}

std::optional<int> CommandInstruction(const QByteArray &frame) {
    if (frame.size() <= kHeaderBytes || frame[kIdentifierAt] != kCommandId)
        return std::nullopt;
    return static_cast<quint8>(frame[kHeaderBytes]);
}

} // namespace pb::console
