/*
 * Settles through the VANTOR_TRACE environment variable which trace file this process uses, and
 * keeps the byte offset at which this run's lines begin.
 */
#include "trace_session.h"

#include "../shell/program_paths.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdlib>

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
    // Without the folder the variable stays as it was, unset or empty, and TraceFilePath returns
    // an empty string.
    if (!MakePrivateFolder(folder))
        return;
    const QString path = folder + "/frames.trace";
    // Old lines have to go, because this run is taken to start at offset 0.
    QFile::remove(path);
    ::setenv("VANTOR_TRACE", QFile::encodeName(path).constData(), 1);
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
