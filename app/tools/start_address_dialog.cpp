/*
 * Builds a fixed-size form around one number field and accepts it only when the text is an integer
 * in range. The constructor lays out the controls and connects OK to tryAccept and Cancel to
 * reject. tryAccept parses the field, then either stores the value and closes the dialog, or
 * writes a notice and leaves it open for another try.
 */
#include "start_address_dialog.h"

#include "../shell/dialog_units.h"
#include "../shell/program_state.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace pb {

StartAddressDialog::StartAddressDialog(int startValue, QWidget *parent) : QDialog(parent) {
    setFont(DialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(150), du.y(80));
    const bool chinese = IsChinese();
    setWindowTitle(chinese ? QString::fromUtf8("设置用户地址") : "User Address");
    auto *group = new QGroupBox(chinese ? QString::fromUtf8("设置") : "Setting", this);
    group->setObjectName("ctl1001");
    group->setGeometry(du.rect(7, 5, 136, 42));
    auto *label = new QLabel(chinese ? QString::fromUtf8("存放地址: ") : "Address: ", this);
    label->setObjectName("ctl1002");
    label->setGeometry(du.rect(16, 22, 40, 10));
    number_ = new QLineEdit(QString::number(startValue), this);
    number_->setObjectName("ctl1058");
    number_->setAlignment(Qt::AlignCenter);
    // The validator admits up to nine digits and also an empty field, so neither a missing number
    // nor one above the limit is caught while typing; tryAccept checks both.
    number_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), number_));
    QPalette colours = number_->palette();
    colours.setColor(QPalette::Text, QColor(250, 50, 50));
    number_->setPalette(colours);
    number_->setGeometry(du.rect(58, 20, 70, 13));
    notice_ = new QLabel(this);
    notice_->setObjectName("notice");
    notice_->setStyleSheet("color: rgb(221, 36, 10);");
    notice_->setGeometry(du.rect(7, 49, 136, 10));
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    ok->setGeometry(du.rect(36, 61, 50, 14));
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ctl2");
    cancel->setGeometry(du.rect(93, 61, 50, 14));
    connect(ok, &QPushButton::clicked, this, &StartAddressDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void StartAddressDialog::tryAccept() {
    bool ok = false;
    const qlonglong value = number_->text().toLongLong(&ok);
    // Empty text leaves ok false and so gets the same notice as a number out of range. 99999
    // passes, 100000 does not.
    if (!ok || value < 0 || value > kLargestPageId) {
        notice_->setText(QString("Please enter an integer between 0 and %1.").arg(kLargestPageId));
        number_->setFocus();
        return;
    }
    // Stored before accept, since the caller reads pageId once the dialog has closed. The range
    // check above makes the narrowing to int lossless.
    pageId_ = static_cast<int>(value);
    accept();
}

} // namespace pb
