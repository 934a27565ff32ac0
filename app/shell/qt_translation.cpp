#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pb {

namespace {

QTranslator &ChineseQt() {
    static QTranslator translator;
    return translator;
}

} // namespace

bool ApplyQtTranslation(int languageId) {
    QTranslator &chinese = ChineseQt();
    if (languageId != 2052) {
        QCoreApplication::removeTranslator(&chinese);
        return true;
    }
    if (chinese.isEmpty() &&
        !chinese.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Installing it again moves it to the front; no second copy is kept.
    return QCoreApplication::installTranslator(&chinese);
}

} // namespace pb
