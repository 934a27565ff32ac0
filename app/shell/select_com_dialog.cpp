/*
 * Builds a fixed-size dialog by hand, with positions given in dialog units and texts chosen once,
 * from the language at construction. The operator's choice reaches comIndex() only through the OK
 * button, so a caller should read it after the dialog was accepted.
 */
#include "select_com_dialog.h"

#include "dialog_units.h"
#include "program_state.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace pb {

namespace {

struct ComTexts {
    const char *title, *group, *label, *hint, *ok, *cancel;
};

constexpr ComTexts kChinese{
    "打开设备", "设置串口参数",
    "串口号:",  "软件会先搜索USB和UDISK设备，而后搜索串口，\r\n需要先设置串口号",
    "确定",     "取消"};
constexpr ComTexts kEnglish{
    "Open Device",
    "Select COM",
    "COM:",
    "Software will first search for USB and UDISK equipment, and then search for the serial port.",
    "OK",
    "Cancel"};

// The Windows line ends in the texts become plain "\n", which is what a QLabel breaks on.
QString Text(const char *utf8) {
    return QString::fromUtf8(utf8).replace("\r\n", "\n");
}

} // namespace

SelectComDialog::SelectComDialog(QWidget *parent) : QDialog(parent) {
    setFont(DialogFont());
    const DialogUnits du(font());
    // The units depend on the font, so setFont has to come before du is built.
    setFixedSize(du.x(187), du.y(94));
    const ComTexts &t = IsChinese() ? kChinese : kEnglish;
    setWindowTitle(Text(t.title));

    auto *group = new QGroupBox(Text(t.group), this);
    group->setObjectName("ctl1072");
    group->setGeometry(du.rect(7, 7, 173, 62));
    auto *label = new QLabel(Text(t.label), this);
    label->setObjectName("ctl1073");
    label->setGeometry(du.rect(16, 22, 30, 10));
    ports_ = new QComboBox(this);
    ports_->setObjectName("ctl1067");
    // The list position is the COM index: COM1 is item 0 and COM16 is item 15.
    for (int i = 1; i <= 16; ++i)
        ports_->addItem(QString("COM%1").arg(i));
    ports_->setCurrentIndex(0);
    // The height comes from the widget style, not from dialog units.
    ports_->setGeometry(du.x(48), du.y(20), du.x(60), ports_->sizeHint().height());
    auto *hint = new QLabel(Text(t.hint), this);
    hint->setObjectName("ctl1074");
    hint->setWordWrap(true);
    hint->setGeometry(du.rect(16, 36, 158, 30));
    auto *ok = new QPushButton(Text(t.ok), this);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    ok->setGeometry(du.rect(72, 74, 50, 14));
    auto *cancel = new QPushButton(Text(t.cancel), this);
    cancel->setObjectName("ctl2");
    cancel->setGeometry(du.rect(130, 74, 50, 14));
    // Cancel leaves comIndex_ untouched, at 0, so 0 alone does not prove that COM1 was chosen.
    connect(ok, &QPushButton::clicked, this, [this] {
        comIndex_ = ports_->currentIndex();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace pb
