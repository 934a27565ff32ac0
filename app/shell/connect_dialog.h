// The Connect dialog: the modules found on this machine, the address and the (masked) password
// to open the chosen one with, and whether to remember the password for this user.
#pragma once

#include "connect_request.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;

namespace pb {

class ConnectDialog : public QDialog {
    Q_OBJECT
  public:
    ConnectDialog(const QList<FoundModule> &modules, const ConnectRequest &start,
                  QWidget *parent = nullptr);
    // The choice made with Connect.
    ConnectRequest request() const;
    // A new list of the modules found (modules came or went); the chosen one stays chosen
    // while it is still there.
    void setModules(const QList<FoundModule> &modules);

  private:
    void UpdateConnectButton();
    // The chosen module's remembered password (and "remember" on), or the one offered.
    void FillPassword();
    void FillList();

    QList<FoundModule> modules_;
    ConnectRequest start_;
    QLabel *heading_;
    QListWidget *list_;
    QLineEdit *address_;
    QLineEdit *password_;
    QCheckBox *remember_;
    QPushButton *connect_;
};

} // namespace pb
