// Keys meant for the main dialog, examined before the dialog sees them; what each key does is the
// controller's (BenchController::HandleKey).
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace pb {

class KeyFilter : public QObject {
    Q_OBJECT
  public:
    // handler gets every key pressed in window or one of its controls; true consumes the key.
    using Handler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    KeyFilter(QWidget *window, Handler handler);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *window_;
    Handler handler_;
};

// The help text of Ctrl+Alt+H.
QString HotkeyHelpText();

} // namespace pb
