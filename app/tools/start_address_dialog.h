// The small dialog in which the operator chooses the page id where storing templates starts.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace pb {

constexpr int kLargestPageId = 99999;

class StartAddressDialog : public QDialog {
    Q_OBJECT
  public:
    explicit StartAddressDialog(int startValue, QWidget *parent = nullptr);
    // The accepted page id (valid after OK).
    int pageId() const { return pageId_; }
    // OK: accepts 0..99999 and closes; anything else keeps the dialog open with a notice.
    void tryAccept();

  private:
    QLineEdit *number_;
    QLabel *notice_;
    int pageId_ = 0;
};

} // namespace pb
