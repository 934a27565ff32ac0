// What the image window measures and composes: the grey levels of a picture, its quality
// figures (the station test's own computation), two captures side by side or as a difference,
// and the view written whole as a PNG or BMP file.
#pragma once

#include "images/image_quality.h"

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace pb {

constexpr int kGreyLevels = 256;

// The picture's grey levels, row by row (width x height bytes).
std::vector<uint8_t> GreyBytes(const QImage &picture);

struct ImageFigures {
    benchcore::ImageQuality quality;       // mean, spread, blank-row share
    std::array<int, kGreyLevels> levels{}; // pixels of each grey level
};
ImageFigures MeasurePicture(const QImage &picture);

// The grey picture of |a - b| pixel by pixel; null when the sizes differ.
QImage DifferencePicture(const QImage &a, const QImage &b);
// a and b next to each other, gap pixels of mid grey between them, tops aligned.
QImage SideBySidePicture(const QImage &a, const QImage &b, int gap);

// Writes picture whole (a new file renamed onto path) as PNG, or BMP for a path ending in
// .bmp; false with the reason in *error.
bool ExportPicture(const QImage &picture, const QString &path, QString *error);

} // namespace pb
