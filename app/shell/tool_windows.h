// The tool windows beside the main dialog and their context-menu entries: the last image whole in
// its own window, which follows every new image, the frame monitor and the command console. Each is
// made once and shown again; a language switch makes them again in the new language.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace pb {

class BenchSession;
class CommandConsoleTool;
class FrameMonitorWindow;
namespace console {
class CommandConsoleWindow;
}
class ImageWindow;
class Questions;

class ToolWindows : public QObject {
    Q_OBJECT
  public:
    // The windows belong to owner; the monitor and the console ask their questions through
    // questions; the console sends to the modules of session.
    ToolWindows(QWidget &owner, Questions &questions, BenchSession &session);
    ~ToolWindows() override;

    // The entries Connect (which runs connectModule), Whole image (which runs showImage) and
    // Frame monitor, Command console.
    void AddEntries(QMenu &menu, const std::function<void()> &connectModule,
                    const std::function<void()> &showImage);
    // The image window with shown (the image box's picture), or when that is null the
    // temporary image file.
    ImageWindow *ShowImageWindow(const QImage &shown);
    FrameMonitorWindow *ShowFrameMonitor();
    console::CommandConsoleWindow *ShowCommandConsole();
    // Stops a console run and waits for it; before the session's modules close.
    void EndConsole();
    // A new image: the image window, when there is one, shows it.
    void FollowImage(const QImage &image);
    // The tool windows in the language just chosen: the image window and the console made again
    // (an open one stays open with what it showed; a console in the middle of a run stays as it
    // is), the frame monitor translated with its rows, filters and pause.
    void Renew();
    // A double-click on imageBox runs open.
    void OpenOnDoubleClick(QWidget *imageBox, std::function<void()> open);

  private:
    QWidget &owner_;
    Questions &questions_;
    ImageWindow *imageWindow_ = nullptr;
    FrameMonitorWindow *frameMonitor_ = nullptr;
    std::unique_ptr<CommandConsoleTool> console_;
};

} // namespace pb
