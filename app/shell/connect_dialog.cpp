#include "connect_dialog.h"

#include "../controls/hex_edit.h"
#include "../resources/texts.h"
#include "dialog_units.h"
#include "program_state.h"
#include "remembered_password.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pb {

namespace {

// Takes UTF-8 literals; the language is read at each call, so a dialog keeps the language it was
// built in.
QString Text(const char *chinese, const char *english) {
    return IsChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

} // namespace

ConnectDialog::ConnectDialog(const QList<FoundModule> &modules, const ConnectRequest &start,
                             QWidget *parent)
    : QDialog(parent), modules_(modules), start_(start) {
    setFont(DialogFont());
    setWindowTitle(Text("连接模块", "Connect"));
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    layout->addWidget(heading_);
    list_ = new QListWidget(this);
    list_->setObjectName("modules");
    FillList();
    if (!modules.isEmpty())
        list_->setCurrentRow(0);
    layout->addWidget(list_);

    auto *form = new QFormLayout;
    address_ = new HexEdit(this, 8);
    address_->setObjectName("address");
    address_->setText(start.address);
    password_ = new HexEdit(this, 8);
    password_->setObjectName("password");
    password_->setEchoMode(QLineEdit::Password);
    password_->setText(start.password);
    form->addRow(Text("地址:", "Address:"), address_);
    form->addRow(Text("密码:", "Password:"), password_);
    layout->addLayout(form);
    remember_ =
        new QCheckBox(Text("为本用户记住密码", "Remember the password for this user"), this);
    remember_->setObjectName("remember");
    remember_->setChecked(start.remember);
    layout->addWidget(remember_);

    auto *buttons = new QDialogButtonBox(this);
    connect_ = buttons->addButton(Text("连接", "Connect"), QDialogButtonBox::AcceptRole);
    connect_->setObjectName("connect");
    connect_->setDefault(true);
    QPushButton *cancel = buttons->addButton(Text("取消", "Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        UpdateConnectButton();
        FillPassword();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (connect_->isEnabled())
            accept();
    });
    connect(address_, &QLineEdit::textChanged, this, [this] { UpdateConnectButton(); });
    connect(password_, &QLineEdit::textChanged, this, [this] { UpdateConnectButton(); });
    layout->addWidget(buttons);
    const DialogUnits du(font());
    resize(du.x(220), du.y(170));
    UpdateConnectButton();
    FillPassword();
}

void ConnectDialog::FillPassword() {
    const int row = list_->currentRow();
    if (row < 0 || row >= modules_.size() || start_.remembered.isEmpty())
        return; // nothing remembered: the offered password and choice stay as they are
    const auto it = start_.remembered.constFind(PasswordKey(modules_.at(row), address_->text()));
    const bool known = it != start_.remembered.constEnd();
    password_->setText(known ? it.value() : start_.password);
    remember_->setChecked(known);
}

void ConnectDialog::FillList() {
    heading_->setText(modules_.isEmpty() ? Text("没有找到模块。", "No module found.")
                                         : Text("找到的模块:", "Modules found:"));
    list_->clear();
    const QString openMark = Text(kAlreadyOpenChinese, kAlreadyOpenEnglish);
    for (const FoundModule &module : modules_) {
        QString line = module.detail.isEmpty()
                           ? module.name
                           : QString("%1    %2").arg(module.name, module.detail);
        if (module.open)
            line += "  " + openMark;
        list_->addItem(line);
    }
}

void ConnectDialog::setModules(const QList<FoundModule> &modules) {
    const int row = list_->currentRow();
    const QString chosen = row >= 0 && row < modules_.size() ? modules_.at(row).name : QString();
    modules_ = modules;
    FillList();
    int again = 0;
    for (int i = 0; i < modules_.size(); ++i)
        if (modules_.at(i).name == chosen)
            again = i;
    if (!modules_.isEmpty())
        list_->setCurrentRow(again);
    UpdateConnectButton();
}

void ConnectDialog::UpdateConnectButton() {
    // Open Device's own checks follow; this only keeps a choice without a module from being made.
    connect_->setEnabled(list_->currentRow() >= 0);
}

// Reads the widgets as they stand and checks nothing about the address or password. Without a
// current row, module keeps its default value.
ConnectRequest ConnectDialog::request() const {
    ConnectRequest chosen;
    const int row = list_->currentRow();
    if (row >= 0 && row < modules_.size())
        chosen.module = modules_.at(row);
    chosen.address = address_->text();
    chosen.password = password_->text();
    chosen.remember = remember_->isChecked();
    return chosen;
}

} // namespace pb
