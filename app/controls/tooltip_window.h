// A small borderless tooltip window: it shows a control's registered text when the mouse has
// rested over the control for a delay, and only while it is enabled.
#pragma once

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace pb {

class TooltipWindow : public QObject {
    Q_OBJECT
  public:
    explicit TooltipWindow(QWidget *owner, int delayMs = 500);
    ~TooltipWindow() override;

    void addTool(QWidget *control, const QString &text);
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // The text shown at the moment, or an empty string while hidden.
    QString shownText() const;
    int delay() const { return timer_.interval(); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void showPending();
    void hide();

    QPointer<QLabel> window_;
    QHash<QWidget *, QString> texts_;
    QPointer<QWidget> pending_;
    QTimer timer_;
    bool enabled_ = false;
};

} // namespace pb
