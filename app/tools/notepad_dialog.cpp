/*
 * Shows a small fixed-size dialog that carries one 32-byte notepad page between its text box and
 * the module. The action button checks the page number and then reads or writes, according to the
 * mode given at construction; the notepad text functions convert between text and bytes. The
 * module calls run inside the button's handler, so the dialog does not respond until they return.
 * The device handle and the questions object are borrowed and must stay valid while the dialog is
 * in use.
 */
#include "notepad_dialog.h"

#include "../shell/dialog_units.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "notepad_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace pb {

namespace {

// One full page: 16 + 8 + 8 = 32 values.
const char *const kDemoText =
    "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 12 23 56 78 9A BC DE F0 00 00 00 00 00 00 "
    "00 00";

QString Pick(const char *chinese, const char *english) {
    return IsChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

void RedText(QWidget *widget) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Text, QColor(250, 50, 50));
    widget->setPalette(colours);
}

} // namespace

NotepadDialog::NotepadDialog(DeviceHandle handle, unsigned int address, NotepadMode mode,
                             Questions &questions, QWidget *parent)
    : QDialog(parent), handle_(handle), address_(address), mode_(mode), questions_(questions) {
    // The font comes first, because the dialog units are computed from it and all positions below
    // are given in those units.
    setFont(DialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(220), du.y(118));
    setWindowTitle(Pick("读/写 记事本", "Read/Write Notepad"));
    auto *pageLabel = new QLabel(Pick("页码: ", "PageID: "), this);
    pageLabel->setGeometry(du.rect(8, 10, 34, 10));
    page_ = new QLineEdit("0", this);
    page_->setObjectName("pageBox");
    // The pattern also admits an empty box and numbers up to 99999, so runAction still has to
    // check the range.
    page_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), page_));
    RedText(page_);
    page_->setGeometry(du.rect(44, 8, 30, 13));
    auto *hint =
        new QLabel(Pick("页码范围:0~15; 内容:32bytes", "Page range:0~15; Size:32bytes"), this);
    hint->setGeometry(du.rect(82, 10, 132, 10));
    auto *contentLabel = new QLabel(Pick("内容: ", "Content: "), this);
    contentLabel->setGeometry(du.rect(8, 28, 34, 10));
    content_ = new QPlainTextEdit(this);
    content_->setObjectName("contentBox");
    content_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RedText(content_);
    content_->setGeometry(du.rect(44, 26, 168, 64));
    // Typed letters become upper case.
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = content_->toPlainText();
        // setPlainText raises textChanged again. This test ends the recursion, since the second
        // pass finds the text already in upper case.
        if (text != text.toUpper()) {
            // setPlainText moves the cursor to the start of the text. Without saving and restoring
            // the position, the next letter typed after a lower-case one would land at the front.
            const int cursor = content_->textCursor().position();
            content_->setPlainText(text.toUpper());
            QTextCursor moved = content_->textCursor();
            moved.setPosition(cursor);
            content_->setTextCursor(moved);
        }
    });
    auto *action = new QPushButton(mode == NotepadMode::Read ? Pick("读记事本", "ReadNote")
                                                             : Pick("写记事本", "WriteNote"),
                                   this);
    action->setObjectName("actionButton");
    action->setGeometry(du.rect(44, 96, 50, 14));
    auto *demo = new QPushButton(Pick("示范", "Demo"), this);
    demo->setObjectName("demoButton");
    demo->setGeometry(du.rect(103, 96, 50, 14));
    // In read mode the button still exists and can be found by its object name, but it is not
    // shown.
    demo->setVisible(mode == NotepadMode::Write);
    auto *close = new QPushButton(Pick("退出", "Cancel"), this);
    close->setObjectName("closeButton");
    close->setGeometry(du.rect(162, 96, 50, 14));
    connect(action, &QPushButton::clicked, this, &NotepadDialog::runAction);
    connect(demo, &QPushButton::clicked, this, &NotepadDialog::fillDemo);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void NotepadDialog::fillDemo() {
    content_->setPlainText(kDemoText);
}

void NotepadDialog::tell(const char *chinese, const char *english) {
    questions_.message(Pick(chinese, english), "PrintBench", MessageIcon::None);
}

// An empty box fails the conversion and gets the same message as page 16. A refused page number
// never reaches the module and leaves lastResult_ unchanged.
void NotepadDialog::runAction() {
    bool ok = false;
    const int page = page_->text().toInt(&ok);
    if (!ok || page < 0 || page > 15) {
        questions_.message("Please enter an integer between 0 and 15.", "PrintBench",
                           MessageIcon::Exclamation);
        return;
    }
    if (mode_ == NotepadMode::Read)
        read(page);
    else
        write(page);
}

void NotepadDialog::read(int page) {
    NotepadPage bytes{};
    lastResult_ = PSReadInfo(handle_, address_, page, bytes.data());
    // On failure the content box is left alone, so it still shows the text from before the
    // attempt.
    if (lastResult_ != 0) {
        tell("读记事本失败! ×", "Read Noteoad Failed! ×");
        return;
    }
    content_->setPlainText(NotepadText(bytes));
}

// Each kind of parse error has its own message and returns before the module is called, so
// lastResult_ then keeps its earlier value. Only a text that parses completely reaches
// PSWriteInfo, which gets the whole page, with zeros for bytes the text does not give.
void NotepadDialog::write(int page) {
    NotepadPage bytes{};
    switch (ParseNotepadText(content_->toPlainText(), &bytes)) {
    case NotepadTextError::Length:
        tell("输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (请补齐每位16进制数 00~FF)",
             "Input format error, please re-enter! \r\n\r\n format: 00 FF (please each filled "
             "hexadecimal number 00 ~ FF)");
        return;
    case NotepadTextError::Separator:
        tell("输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (每个16进制数之间用一个空格隔开)",
             "Input format error, please re-enter! \r\n\r\n format: 00 FF (hexadecimal number "
             "between with a separate space)");
        return;
    case NotepadTextError::Character:
        tell("输入非法字符，请重新输入!\r\n\r\n只允许输入16进制数,如0~9，a~f，A~F",
             "Illegal importation of characters, please re-enter! \r\n\r\n only allows the "
             "importation of hexadecimal number, such as 0 ~ 9, a ~ f, A ~ F");
        return;
    case NotepadTextError::None: break;
    }
    lastResult_ = PSWriteInfo(handle_, address_, page, bytes.data());
    if (lastResult_ != 0)
        tell("写记事本失败! ×", "Write Noteoad Failed! ×");
    else
        tell("写记事本操作成功! √", "Write Notepad Success! √");
}

} // namespace pb
