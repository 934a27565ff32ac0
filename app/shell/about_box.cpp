/*
 * Builds a small fixed-size dialog whose only button closes it; its child widgets belong to the
 * dialog and are deleted with it.
 */
#include "about_box.h"

#include "dialog_units.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace pb {

AboutBox::AboutBox(QWidget *parent) : QDialog(parent) {
    // The font is set first because the dialog units below are derived from it, and every position
    // and size follows from them.
    setFont(DialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(170), du.y(62));
    setWindowTitle(QString::fromUtf8("关于 PrintBench"));

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(":/printbench.png").pixmap(32, 32));
    icon->setGeometry(du.x(11), du.y(14), 32, 32);
    auto *text = new QLabel(QString::fromUtf8("奥凡电子指纹模块测试程序 v2.7"), this);
    text->setObjectName("aboutText");
    text->setGeometry(du.rect(40, 18, 124, 10));
    auto *close = new QPushButton(QString::fromUtf8("关闭"), this);
    close->setObjectName("ctl1");
    close->setDefault(true);
    close->setGeometry(du.rect(113, 41, 50, 14));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace pb
