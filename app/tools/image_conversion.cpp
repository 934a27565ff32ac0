#include "image_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace pb {

namespace {

constexpr int kOutputWidth = 256;
constexpr int kOutputHeight = 288;
constexpr int kOutputBytes = kOutputWidth * kOutputHeight;
constexpr int kScaledWidth = 282;
constexpr int kScaledHeight = 286;
constexpr int kCropLeft = 13;
constexpr int kOutputRowOffset = 1;
constexpr unsigned char kBackground = 255;
constexpr int kHeaderBytes = 1078;
constexpr int kInfoHeaderBytes = 40;

// The scales as single-precision values, bit for bit.
const float kScaleX = std::bit_cast<float>(std::uint32_t{0x3FA0CB1C});
const float kScaleY = std::bit_cast<float>(std::uint32_t{0x3F6A68DE});

std::uint32_t Le32(const QByteArray &bytes, int offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::uint16_t Le16(const QByteArray &bytes, int offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

void PutLe32(QByteArray &bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutLe16(QByteArray &bytes, int offset, std::uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// 8 bits: 225 grey bytes a row plus 3 bytes of padding; the palette is not looked at.
bool Read8BitRows(QFile &file, std::vector<unsigned char> &pixels) {
    constexpr int kStride = (kUruWidth + 3) / 4 * 4;
    if (!file.seek(kHeaderBytes))
        return false;
    const QByteArray rows = file.read(qint64{kStride} * kUruHeight);
    if (rows.size() < kStride * (kUruHeight - 1) + kUruWidth)
        return false;
    for (int i = 0; i < kUruHeight; ++i) {
        const char *fileRow = rows.constData() + i * kStride;
        std::copy(fileRow, fileRow + kUruWidth, pixels.begin() + (kUruHeight - 1 - i) * kUruWidth);
    }
    return true;
}

// 32 bits: blue, green, red, reserved; the rows stay in file order.
bool Read32BitRows(QFile &file, std::vector<unsigned char> &pixels) {
    constexpr int kPixelBytes = kUruWidth * kUruHeight * 4;
    if (!file.seek(54))
        return false;
    const QByteArray data = file.read(kPixelBytes);
    if (data.size() < kPixelBytes)
        return false;
    for (int i = 0; i < kUruWidth * kUruHeight; ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(data.constData()) + 4 * i;
        pixels[i] = static_cast<unsigned char>((p[0] + p[1] + p[2]) / 3);
    }
    return true;
}

// Bilinear value of the source at (u, v); outside the source the background.
unsigned char Sample(const unsigned char *source, double u, double v) {
    if (u < 0 || u >= kUruWidth || v < 0 || v >= kUruHeight)
        return kBackground;
    const int x0 = static_cast<int>(std::floor(u));
    const int y0 = static_cast<int>(std::floor(v));
    const int x1 = std::min(x0 + 1, kUruWidth - 1);
    const int y1 = std::min(y0 + 1, kUruHeight - 1);
    const double a = u - x0;
    const double b = v - y0;
    auto s = [&](int y, int x) { return static_cast<double>(source[y * kUruWidth + x]); };
    double value = s(y0, x0) * (1 - b) * (1 - a);
    value += s(y0, x1) * (1 - b) * a;
    value += s(y1, x0) * b * (1 - a);
    value += s(y1, x1) * b * a;
    const int rounded = static_cast<int>(value + 0.5);
    return static_cast<unsigned char>(std::clamp(rounded, 0, 255));
}

// The source scaled by the two factors into the 282 x 286 intermediate image, centred.
std::vector<unsigned char> Resample(const unsigned char *source, float fx, float fy) {
    std::vector<unsigned char> scaled(kScaledWidth * kScaledHeight, kBackground);
    if (fx < 0.0001f || fy < 0.0001f)
        return scaled;
    const double sx = fx;
    const double sy = fy;
    const int width = static_cast<int>(std::floor(kUruWidth * sx));
    const int height = static_cast<int>(std::floor(kUruHeight * sy));
    const int offsetY = (height - kScaledHeight) / 2;
    const int offsetX = (width - kScaledWidth) / 2;
    for (int y = 0; y < kScaledHeight; ++y) {
        const int row = y + offsetY; // row of the scaled image
        if (row < 0)
            continue;
        if (row >= height)
            break;
        for (int x = 0; x < kScaledWidth; ++x) {
            const int column = x + offsetX;
            if (column < 0)
                continue;
            if (column >= width)
                break;
            scaled[y * kScaledWidth + x] = Sample(source, column / sx + 0.5, row / sy + 0.5);
        }
    }
    return scaled;
}

} // namespace

UruReadResult ReadUruImage(const QString &path, UruSource *source) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UruReadResult::CannotOpen;
    const QByteArray header = file.read(54);
    if (header.size() < 26)
        return UruReadResult::CannotOpen;
    source->width = static_cast<std::int32_t>(Le32(header, 18));
    source->height = static_cast<std::int32_t>(Le32(header, 22));
    if (source->width != kUruWidth || source->height != kUruHeight)
        return UruReadResult::WrongSize;
    if (header.size() < 34)
        return UruReadResult::Unsupported;
    const int bits = Le16(header, 28);
    const std::uint32_t compression = Le32(header, 30);
    source->pixels.assign(kOutputBytes, 0);
    bool read = false;
    if (bits == 8)
        read = Read8BitRows(file, source->pixels);
    else if (bits == 32 && compression == 0)
        read = Read32BitRows(file, source->pixels);
    return read ? UruReadResult::Ok : UruReadResult::Unsupported;
}

std::vector<unsigned char> ConvertUruToModuleImage(const unsigned char *source) {
    const std::vector<unsigned char> scaled = Resample(source, kScaleX, kScaleY);
    std::vector<unsigned char> output(kOutputBytes, kBackground);
    for (int y = 0; y < kScaledHeight; ++y)
        std::copy_n(scaled.begin() + y * kScaledWidth + kCropLeft, kOutputWidth,
                    output.begin() + (y + kOutputRowOffset) * kOutputWidth);
    for (int r = 0; r < kOutputHeight / 2; ++r)
        std::swap_ranges(output.begin() + r * kOutputWidth, output.begin() + (r + 1) * kOutputWidth,
                         output.begin() + (kOutputHeight - 1 - r) * kOutputWidth);
    return output;
}

QByteArray EncodeGreyBmp(const unsigned char *image, int width, int height) {
    if (image == nullptr || width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return {};
    const int stride = (width * 8 + 31) / 32 * 4;
    const int pixelBytes = stride * height;
    QByteArray file(kHeaderBytes + pixelBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, static_cast<std::uint32_t>(kHeaderBytes + pixelBytes));
    PutLe32(file, 10, kHeaderBytes);
    PutLe32(file, 14, kInfoHeaderBytes);
    PutLe32(file, 18, static_cast<std::uint32_t>(width));
    PutLe32(file, 22, static_cast<std::uint32_t>(height));
    PutLe16(file, 26, 1);
    PutLe16(file, 28, 8);
    PutLe32(file, 34, static_cast<std::uint32_t>(pixelBytes));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            file[54 + 4 * i + c] = static_cast<char>(i);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const unsigned char *row = image + (height - 1 - fileRow) * width;
        char *out = file.data() + kHeaderBytes + fileRow * stride;
        std::copy(row, row + width, out);
        std::fill(out + width, out + stride, static_cast<char>(kBackground));
    }
    return file;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ConvertedFileName(const QString &sourcePath) {
    return "FPC_" + QFileInfo(sourcePath).fileName();
}

} // namespace pb
