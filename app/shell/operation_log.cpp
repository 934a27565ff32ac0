#include "operation_log.h"

#include "program_paths.h"
#include "user_files.h"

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
    const QByteArray stamp = when.toString("yyMMdd HHmmss").toLatin1();
    // Appended only to a regular file, never through a symbolic link; 0600, the user's own.
    return AppendUserFile(LogFilePath(when.date()), "\n[" + stamp + "]: " + text.toUtf8(), 0600)
               ? 0
               : -1;
}

} // namespace pb

int AppendLog(const QString &text) {
    return pb::AppendLogAt(text, QDateTime::currentDateTime());
}
