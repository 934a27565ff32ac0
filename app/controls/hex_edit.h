// An edit for hexadecimal entry: digits 0-9, A-F and a-f only, typed letters shown in upper case,
// a length limit, red text on white.
#pragma once

#include <QLineEdit>

namespace pb {

class HexEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit HexEdit(QWidget *parent = nullptr, int maxDigits = 8);
};

} // namespace pb
