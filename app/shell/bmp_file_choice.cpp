/*
 * Chooses the filter text by the program's language and completes chosen file names.
 */
#include "bmp_file_choice.h"

#include "program_state.h"

#include <QFileInfo>

namespace pb {

QString BmpFileFilter() {
    return IsChinese() ? QString::fromUtf8("位图文件(*.bmp);;所有文件(*.*)")
                       : QString("BMP File(*.bmp);;All File(*.*)");
}

// "scan" becomes "scan.bmp", while "scan.png" keeps its own extension.
QString WithBmpExtension(const QString &path) {
    return QFileInfo(path).suffix().isEmpty() ? path + ".bmp" : path;
}

} // namespace pb
