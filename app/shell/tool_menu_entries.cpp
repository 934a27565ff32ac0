// The entries of the dialog's context menu beside About.
#include "control_ids.h"
#include "print_bench_dlg.h"

#include "bench_controller.h"
#include "program_state.h"

#include "../monitor/frame_monitor_window.h"
#include "../monitor/trace_session.h"
#include "../operations/capture_steps.h"
#include "image_window.h"

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <functional>

namespace ctl = pb::ctl;

void CPrintBenchDlg::AddToolEntries(QMenu &menu) {
    const bool chinese = IsChinese();
    QAction *connectEntry = menu.addAction(QString::fromUtf8(chinese ? "连接模块…" : "Connect…"));
    connectEntry->setObjectName("connectEntry");
    connect(connectEntry, &QAction::triggered, this, [this] { controller_->OnConnect(); });
    QAction *imageEntry =
        menu.addAction(QString::fromUtf8(chinese ? "显示整幅图像…" : "Whole image…"));
    imageEntry->setObjectName("imageEntry");
    connect(imageEntry, &QAction::triggered, this, [this] { ShowImageWindow(); });
    QAction *monitorEntry =
        menu.addAction(QString::fromUtf8(chinese ? "帧监视器" : "Frame monitor"));
    monitorEntry->setObjectName("monitorEntry");
    monitorEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(monitorEntry, &QAction::triggered, this, [this] { ShowFrameMonitor(); });
}

// Creates the window on first use and reuses it afterwards. The picture in the image box comes
// first, then the temporary image file; with neither, the window keeps what it showed before.
pb::ImageWindow *CPrintBenchDlg::ShowImageWindow() {
    if (imageWindow_ == nullptr)
        imageWindow_ = new pb::ImageWindow(this);
    if (ImageShown == 1 && !imageInBox_.isNull())
        imageWindow_->showPicture(imageInBox_);
    else if (QFile::exists(TempImagePath.get()))
        imageWindow_->showPicture(QImage(TempImagePath.get()));
    imageWindow_->show();
    imageWindow_->raise();
    return imageWindow_;
}

// The monitor is built once with the trace path and session start of that moment; later calls just
// bring it to the front.
pb::FrameMonitorWindow *CPrintBenchDlg::ShowFrameMonitor() {
    if (frameMonitor_ == nullptr)
        frameMonitor_ = new pb::FrameMonitorWindow(
            *questions_, [](int code) { return pb::ResultText(code); }, pb::TraceFilePath(),
            pb::TraceSessionStart(), this);
    frameMonitor_->show();
    frameMonitor_->raise();
    return frameMonitor_;
}

// Replaces the tool windows that exist with newly built ones. The image window gets its picture,
// zoom and visibility back.
void CPrintBenchDlg::RenewToolWindows() {
    if (imageWindow_ != nullptr) {
        const bool shown = imageWindow_->isVisible();
        // Picture and zoom are read out before the delete, since they go with the old window.
        const QImage picture = imageWindow_->picture();
        const int zoom = imageWindow_->zoom();
        delete imageWindow_;
        imageWindow_ = new pb::ImageWindow(this);
        imageWindow_->showPicture(picture);
        imageWindow_->setZoom(zoom);
        imageWindow_->setVisible(shown);
    }
    if (frameMonitor_ != nullptr) {
        // A new monitor reads this run's frames again from the trace.
        const bool shown = frameMonitor_->isVisible();
        delete frameMonitor_;
        // Must be null here, or ShowFrameMonitor would use the deleted window. A hidden monitor is
        // not rebuilt now but at the next ShowFrameMonitor.
        frameMonitor_ = nullptr;
        if (shown)
            ShowFrameMonitor();
    }
}

namespace {

// Opens the image window on a double-click on the image box.
class DoubleClickWatcher : public QObject {
  public:
    DoubleClickWatcher(QObject *parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

  protected:
    // Returning true ends the event here, so the watched widget never receives the double-click;
    // other events pass through unchanged.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        action_();
        return true;
    }

  private:
    std::function<void()> action_;
};

} // namespace

void CPrintBenchDlg::InstallImageBoxDoubleClick() {
    control(ctl::kImageBox)->installEventFilter(new DoubleClickWatcher(this, [this] {
        ShowImageWindow();
    }));
}
