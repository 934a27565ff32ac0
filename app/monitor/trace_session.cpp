#include "trace_session.h"

#include "../shell/program_paths.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdlib>
#include <string>

namespace pb {

namespace {
std::atomic<qint64> sessionStart{0};
} // namespace

void StartTraceSession() {
    const char *configured = std::getenv("VANTOR_TRACE");
    if (configured != nullptr && configured[0] != '\0') {
        // The operator's own trace file keeps its earlier lines; this run's start after them.
        sessionStart = QFileInfo(QString::fromLocal8Bit(configured)).size();
        return;
    }
    const QString folder = UserStateFolder();
    if (!MakePrivateFolder(folder))
        return;
    const QString path = folder + "/frames.trace";
    QFile::remove(path);
    QFile::remove(path + ".1");
    ::setenv("VANTOR_TRACE", QFile::encodeName(path).constData(), 1);
    // The always-on trace stays within two files of the limit: the library rotates it.
    const char *limit = std::getenv("VANTOR_TRACE_LIMIT");
    if (limit == nullptr || limit[0] == '\0')
        ::setenv("VANTOR_TRACE_LIMIT", std::to_string(kOwnTraceLimit).c_str(), 1);
    sessionStart = 0;
}

QString TraceFilePath() {
    const char *path = std::getenv("VANTOR_TRACE");
    return path != nullptr ? QString::fromLocal8Bit(path) : QString();
}

qint64 TraceSessionStart() {
    return sessionStart.load();
}

} // namespace pb
