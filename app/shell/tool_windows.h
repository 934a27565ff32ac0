// The tool windows beside the main dialog and their context-menu entries: the last image whole in
// its own window, which follows every new image, and the frame monitor. Each is made once and
// shown again; a language switch makes them again in the new language.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>

class QMenu;
class QWidget;

namespace pb {

class FrameMonitorWindow;
class ImageWindow;
class Questions;

class ToolWindows : public QObject {
    Q_OBJECT
  public:
    // The windows belong to owner; the monitor asks its questions through questions.
    ToolWindows(QWidget &owner, Questions &questions);

    // The entries Connect (which runs connectModule), Whole image (which runs showImage) and
    // Frame monitor.
    void AddEntries(QMenu &menu, const std::function<void()> &connectModule,
                    const std::function<void()> &showImage);
    // The image window with shown (the image box's picture), or when that is null the
    // temporary image file.
    ImageWindow *ShowImageWindow(const QImage &shown);
    FrameMonitorWindow *ShowFrameMonitor();
    // A new image: the image window, when there is one, shows it.
    void FollowImage(const QImage &image);
    // The tool windows in the language just chosen: the image window made again (an open one
    // stays open with what it showed), the frame monitor translated with its rows, filters and
    // pause.
    void Renew();
    // A double-click on imageBox runs open.
    void OpenOnDoubleClick(QWidget *imageBox, std::function<void()> open);

  private:
    QWidget &owner_;
    Questions &questions_;
    ImageWindow *imageWindow_ = nullptr;
    FrameMonitorWindow *frameMonitor_ = nullptr;
};

} // namespace pb
