// The entries of the dialog's context menu beside About.
#include "print_bench_dlg.h"
#include "program_state.h"

#include <QMenu>

void CPrintBenchDlg::AddToolEntries(QMenu &menu) {
    const bool chinese = IsChinese();
    QAction *connectEntry = menu.addAction(QString::fromUtf8(chinese ? "连接模块…" : "Connect…"));
    connectEntry->setObjectName("connectEntry");
    connect(connectEntry, &QAction::triggered, this, [this] { OnConnect(); });
}
