#include "write_failure.h"

#include "../session/bench_display.h"

#include <cstdio>

namespace pb {

void ReportWriteFailure(BenchDisplay &display, const QString &reason) {
    std::fprintf(stderr, "PrintBench: %s\n", reason.toLocal8Bit().constData());
    display.ShowMessage(QString::fromUtf8("文件写入失败：%1 ×").arg(reason),
                        QString("Cannot write a file: %1").arg(reason), 0);
}

} // namespace pb
