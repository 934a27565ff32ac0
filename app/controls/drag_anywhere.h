// Lets a left press on a window's free background move the window, as its title bar would.
// Presses that a child control takes never reach the window, so they do not drag.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace pb {

class DragAnywhere : public QObject {
  public:
    // Watches `window`'s own mouse events; owned by the window.
    explicit DragAnywhere(QWidget *window);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *window_;
    QPoint offset_;
    bool dragging_ = false;
};

} // namespace pb
