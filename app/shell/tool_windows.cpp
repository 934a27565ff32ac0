#include "tool_windows.h"

#include "../monitor/frame_monitor_window.h"
#include "../monitor/trace_session.h"
#include "../operations/capture_steps.h"
#include "command_console_tool.h"
#include "image_window.h"
#include "program_state.h"

#include <QEvent>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace pb {

namespace {

// Runs an action on a double-click on the watched widget.
class DoubleClickWatcher : public QObject {
  public:
    DoubleClickWatcher(QObject *parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

  protected:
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

ToolWindows::ToolWindows(QWidget &owner, Questions &questions, BenchSession &session)
    : QObject(&owner), owner_(owner), questions_(questions),
      console_(std::make_unique<CommandConsoleTool>(session, questions, owner)) {}

ToolWindows::~ToolWindows() = default;

void ToolWindows::AddEntries(QMenu &menu, const std::function<void()> &connectModule,
                             const std::function<void()> &showImage) {
    const bool chinese = IsChinese();
    QAction *connectEntry = menu.addAction(QString::fromUtf8(chinese ? "连接模块…" : "Connect…"));
    connectEntry->setObjectName("connectEntry");
    connectEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(connectEntry, &QAction::triggered, this, connectModule);
    QAction *imageEntry =
        menu.addAction(QString::fromUtf8(chinese ? "显示整幅图像…" : "Whole image…"));
    imageEntry->setObjectName("imageEntry");
    imageEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(imageEntry, &QAction::triggered, this, showImage);
    QAction *monitorEntry =
        menu.addAction(QString::fromUtf8(chinese ? "帧监视器" : "Frame monitor"));
    monitorEntry->setObjectName("monitorEntry");
    monitorEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(monitorEntry, &QAction::triggered, this, [this] { ShowFrameMonitor(); });
    QAction *consoleEntry =
        menu.addAction(QString::fromUtf8(chinese ? "命令控制台…" : "Command console…"));
    consoleEntry->setObjectName("consoleEntry");
    consoleEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(consoleEntry, &QAction::triggered, this, [this] { ShowCommandConsole(); });
}

console::CommandConsoleWindow *ToolWindows::ShowCommandConsole() {
    return console_->Show();
}

void ToolWindows::EndConsole() {
    console_.reset();
}

ImageWindow *ToolWindows::ShowImageWindow(const QImage &shown) {
    if (imageWindow_ == nullptr)
        imageWindow_ = new ImageWindow(questions_, &owner_);
    if (!shown.isNull())
        imageWindow_->showPicture(shown);
    else if (QFile::exists(TempImagePath.get()))
        imageWindow_->showPicture(QImage(TempImagePath.get()));
    imageWindow_->show();
    imageWindow_->raise();
    return imageWindow_;
}

FrameMonitorWindow *ToolWindows::ShowFrameMonitor() {
    if (frameMonitor_ == nullptr)
        frameMonitor_ = new FrameMonitorWindow(
            questions_, [](int code) { return ResultText(code); }, TraceFilePath(),
            TraceSessionStart(), &owner_);
    frameMonitor_->show();
    frameMonitor_->raise();
    return frameMonitor_;
}

void ToolWindows::FollowImage(const QImage &image) {
    if (imageWindow_ != nullptr && !image.isNull())
        imageWindow_->showPicture(image);
}

void ToolWindows::Renew() {
    if (console_)
        console_->Renew();
    if (imageWindow_ != nullptr) {
        const bool shown = imageWindow_->isVisible();
        const QImage picture = imageWindow_->picture();
        const int zoom = imageWindow_->zoom();
        const QImage held = imageWindow_->heldPicture();
        const auto comparison = imageWindow_->comparison();
        delete imageWindow_;
        imageWindow_ = new ImageWindow(questions_, &owner_);
        imageWindow_->showPicture(picture);
        imageWindow_->setHeldPicture(held);
        imageWindow_->setComparison(comparison);
        imageWindow_->setZoom(zoom);
        imageWindow_->setVisible(shown);
    }
    // The monitor keeps its rows, filters and pause in the new language.
    if (frameMonitor_ != nullptr)
        frameMonitor_->retranslate();
}

void ToolWindows::OpenOnDoubleClick(QWidget *imageBox, std::function<void()> open) {
    imageBox->installEventFilter(new DoubleClickWatcher(this, std::move(open)));
}

} // namespace pb
