// The main dialog as a window: painting, control colours, dragging by the background, the
// About entry and the end of the dialog.
#include "../controls/tooltip_window.h"
#include "../tools/evaluation_window.h"
#include "about_box.h"
#include "control_ids.h"
#include "print_bench_dlg.h"
#include "program_state.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace ctl = pb::ctl;

namespace {

constexpr int kGroupBoxIds[] = {
    ctl::kHardwareGroup, ctl::kOpenDeviceGroup, ctl::kInformationGroup, ctl::kImageGroup,
    ctl::kFingerGroup,   ctl::kAssistantGroup,  ctl::kDeviceManageGroup};

void SetTextColour(QWidget *widget, const QColor &colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

} // namespace

void CPrintBenchDlg::ApplyControlColours() {
    SetTextColour(control(ctl::kHardwareInfo), QColor(100, 120, 100));
    SetTextColour(control(ctl::kConnection), QColor(207, 138, 6));
    for (int id : kGroupBoxIds)
        SetTextColour(control(id), QColor(50, 20, 50));
    // Group boxes as dialog templates draw them: the caption sits on the top line of the frame.
    for (QGroupBox *group : findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
        group->setStyleSheet(
            QString("QGroupBox { border: 1px solid rgb(170, 170, 160); border-radius: 2px;"
                    " margin-top: %1px; }"
                    "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px;"
                    " color: %2; }")
                .arg(fontMetrics().height() / 2)
                .arg(group->palette().color(QPalette::WindowText).name()));
}

void CPrintBenchDlg::ColourInfoArea() {
    SetTextColour(control(ctl::kInfo),
                  InfoSuccess == 1 ? QColor(10, 36, 221) : QColor(221, 36, 10));
}

void CPrintBenchDlg::paintEvent(QPaintEvent *event) {
    // The image box is reloaded from disk at every repaint.
    if (ImageShown == 1)
        ShowImageFile();
    else
        ShowLogo();
    QDialog::paintEvent(event);
}

void CPrintBenchDlg::AddAboutEntry() {
    // The window system owns the title bar menu here; the About entry lives in the dialog's
    // own context menu, after a separator.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        // Entries of the operator's own tools come first.
        AddToolEntries(menu);
        QAction *evaluate = menu.addAction(pb::EvaluationMenuText());
        menu.addSeparator();
        QAction *about = menu.addAction(QString::fromUtf8("关于 PrintBench(&A)..."));
        QAction *chosen = menu.exec(mapToGlobal(at));
        if (chosen == about)
            ShowAboutBox();
        else if (chosen == evaluate)
            pb::OpenEvaluationWindow(*this);
    });
}

void CPrintBenchDlg::ShowAboutBox() {
    pb::AboutBox about(this);
    about.exec();
}

void CPrintBenchDlg::closeEvent(QCloseEvent *event) {
    // Workers still running are stopped and waited for before the dialog goes.
    StopFlag = 1;
    operations_->WaitForWorkers();
    QDialog::closeEvent(event);
}
