#include "write_failure.h"

#include "print_bench_dlg.h"

#include <cstdio>

namespace pb {

void ReportWriteFailure(CPrintBenchDlg &dialog, const QString &reason) {
    std::fprintf(stderr, "PrintBench: %s\n", reason.toLocal8Bit().constData());
    dialog.ShowMessage(QString::fromUtf8("文件写入失败：%1 ×").arg(reason),
                       QString("Cannot write a file: %1").arg(reason), 0);
}

} // namespace pb
