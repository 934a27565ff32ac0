#include "print_bench_app.h"

#include "../monitor/trace_session.h"
#include "print_bench_dlg.h"

#include <QApplication>
#include <QPalette>

void CPrintBenchApp::SetDialogColours() {
    QPalette colours = QApplication::palette();
    const QColor background(240, 240, 230);
    const QColor text(0, 51, 153);
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::Button, background);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::ButtonText, text);
    QApplication::setPalette(colours);
}

bool CPrintBenchApp::InitInstance() {
    SetDialogColours();
    // Before any module is opened and any worker runs: the frame monitor and the transfer
    // progress read the frame trace.
    pb::StartTraceSession();
    CPrintBenchDlg dialog;
    dialog.exec();
    // The dialog's end closes the remaining module links (its destructor).
    return false;
}
