#include "operation_log.h"

#include "program_paths.h"

#include <QFile>

namespace pb {

QString LogFilePath(const QDate &day) {
    return UserStateFolder() + "/VTDemo_" + day.toString("yyMMdd") + ".txt";
}

QByteArray LogLine(const QString &text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kLogLineLimit) {
        qsizetype cut = kLogLineLimit;
        // Step back over continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes + '\n';
}

int AppendLogAt(const QString &text, const QDateTime &when) {
    MakePrivateFolder(UserStateFolder());
    QFile file(LogFilePath(when.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return -1;
    const QByteArray stamp = when.toString("yyMMdd HHmmss").toLatin1();
    file.write("\n[" + stamp + "]: " + text.toUtf8());
    file.flush();
    file.close();
    return 0;
}

} // namespace pb

int AppendLog(const QString &text) {
    return pb::AppendLogAt(text, QDateTime::currentDateTime());
}
