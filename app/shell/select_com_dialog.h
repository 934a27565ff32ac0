// The small dialog in which the operator picks the serial port for Open Device.
#pragma once

#include <QComboBox>
#include <QDialog>

namespace pb {

class SelectComDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SelectComDialog(QWidget *parent = nullptr);
    // The COM index (0 = COM1) chosen with OK; 0 until then.
    int comIndex() const { return comIndex_; }

  private:
    QComboBox *ports_;
    int comIndex_ = 0;
};

} // namespace pb
