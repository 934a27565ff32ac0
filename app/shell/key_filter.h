// The keyboard functions of the main dialog, examined before the dialog sees a key.
#pragma once

#include <QObject>

class CPrintBenchDlg;
class QKeyEvent;

namespace pb {

class KeyFilter : public QObject {
    Q_OBJECT
  public:
    explicit KeyFilter(CPrintBenchDlg *dialog);

    // Handles one key press; true when the key is consumed.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Notice(const QString &text);
    CPrintBenchDlg *dialog_;
};

// The help text of Ctrl+Alt+H.
QString HotkeyHelpText();

} // namespace pb
