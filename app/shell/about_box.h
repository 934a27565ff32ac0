// The About box (Chinese only).
#pragma once

#include <QDialog>

namespace pb {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget *parent = nullptr);
};

} // namespace pb
