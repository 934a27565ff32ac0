/*
 * Reads a source BMP, resamples it for the module and writes the result as a grey BMP. The format
 * work is left to the bench core, and the functions here add the Qt types and the user-file
 * access. They share no state: the caller passes the pixels of a successful read to the
 * conversion, and its result to the encoder.
 */
#include "image_conversion.h"

#include "../shell/user_files.h"

#include "images/grey_bmp.h"
#include "images/source_convert.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>

namespace pb {

UruReadResult ReadUruImage(const QString &path, UruSource *source) {
    // Nothing past the longest layout is looked at, so a large file is not read whole.
    const std::optional<QByteArray> read =
        ReadUserFileHead(path, static_cast<qint64>(benchcore::kSourceBmpMaxBytes));
    if (!read)
        return UruReadResult::CannotOpen;
    const QByteArray &head = *read;
    const std::vector<std::uint8_t> bytes(head.begin(), head.end());
    benchcore::SourceImage image;
    const benchcore::SourceLoad load = benchcore::DecodeSourceBmp(bytes, image);
    // Set before the result is examined, so that a WrongSize answer still carries the size the
    // caller's message shows.
    source->width = image.width;
    source->height = image.height;
    switch (load) {
    case benchcore::SourceLoad::Ok: break;
    case benchcore::SourceLoad::CannotOpen: return UruReadResult::CannotOpen;
    case benchcore::SourceLoad::WrongSize: return UruReadResult::WrongSize;
    case benchcore::SourceLoad::BadData: return UruReadResult::Unsupported;
    }
    source->pixels.assign(image.pixels.begin(), image.pixels.end());
    // ConvertUruToModuleImage gets a bare pointer without a length, so the buffer has a fixed
    // size: 70,425 grey values, then 3,303 zeros.
    source->pixels.resize(benchcore::kImageBytes, 0);
    return UruReadResult::Ok;
}

std::vector<unsigned char> ConvertUruToModuleImage(const unsigned char *source) {
    return benchcore::ConvertSourceImage(source);
}

QByteArray EncodeGreyBmp(const unsigned char *image, int width, int height) {
    const std::vector<std::uint8_t> file = benchcore::EncodeGreyBmp(image, width, height);
    return QByteArray(reinterpret_cast<const char *>(file.data()),
                      static_cast<qsizetype>(file.size()));
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes) {
    return ReplaceUserFile(path, bytes);
}

QString ConvertedFileName(const QString &sourcePath) {
    return QString::fromStdString(
        benchcore::ConvertedFileName(QFileInfo(sourcePath).fileName().toStdString()));
}

} // namespace pb
