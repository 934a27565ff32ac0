#include "image_figures.h"

#include "files/replacement_file.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <cstdlib>

namespace pb {

namespace {
constexpr QRgb kGapGrey = 0xFF808080;
} // namespace

std::vector<uint8_t> GreyBytes(const QImage &picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<uint8_t> bytes(static_cast<size_t>(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        std::copy(row, row + grey.width(),
                  bytes.begin() + static_cast<ptrdiff_t>(y) * grey.width());
    }
    return bytes;
}

ImageFigures MeasurePicture(const QImage &picture) {
    ImageFigures figures;
    if (picture.isNull())
        return figures;
    const std::vector<uint8_t> grey = GreyBytes(picture);
    figures.quality = benchcore::MeasureImage(grey.data(), picture.width(), picture.height());
    for (uint8_t level : grey)
        ++figures.levels[level];
    return figures;
}

QImage DifferencePicture(const QImage &a, const QImage &b) {
    if (a.isNull() || a.size() != b.size())
        return {};
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    QImage difference(a.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = ga.constScanLine(y), *rb = gb.constScanLine(y);
        uchar *out = difference.scanLine(y);
        for (int x = 0; x < a.width(); ++x)
            out[x] = static_cast<uchar>(std::abs(int(ra[x]) - int(rb[x])));
    }
    return difference;
}

QImage SideBySidePicture(const QImage &a, const QImage &b, int gap) {
    QImage both(a.width() + gap + b.width(), std::max(a.height(), b.height()),
                QImage::Format_RGB32);
    both.fill(kGapGrey);
    QPainter painter(&both);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width() + gap, 0, b);
    return both;
}

bool ExportPicture(const QImage &picture, const QString &path, QString *error) {
    const bool bmp = path.endsWith(".bmp", Qt::CaseInsensitive);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, bmp ? "BMP" : "PNG")) {
        *error = "the picture cannot be encoded";
        return false;
    }
    std::string reason;
    if (!benchcore::ReplaceFile(QFile::encodeName(path).toStdString(),
                                std::vector<uint8_t>(bytes.begin(), bytes.end()), reason)) {
        *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

} // namespace pb
