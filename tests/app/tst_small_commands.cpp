// The notepad, the random number and the template count.
#include "app_fixture.h"

#include "shell/program_state.h"
#include "tools/notepad_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

namespace {

// Holds 32 values, the size of a whole page, as 95 characters without a trailing blank. A page
// read from the module is shown with one, so the comparison with a read appends a blank.
const QString kDemo = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 12 23 56 78 9A BC DE F0 "
                      "00 00 00 00 00 00 00 00";

// A module opened as USB_No.0 or Dev_COM1.
struct ModuleFixture {
    VirtualModule module;
    // Succeeds only if the module starts and box 1036 then lists exactly one device, so a test
    // never goes on without an opened module.
    bool start(Sandbox &sandbox, DialogUnderTest &ui, bool serial) {
        const QString folder = sandbox.path("vm");
        if (!module.start(
                folder, {serial ? "--serial" : "--usb", folder + (serial ? "/com" : "/usb.sock")}))
            return false;
        if (serial) {
            // The variable and the queued answer must be in place before the button click below,
            // since that click is what looks for the device.
            qputenv("VANTOR_COM1", (folder + "/com").toUtf8());
            ui.questions->comAnswers = {0};
        } else {
            qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
        }
        ui->controlAs<QPushButton>(1)->click();
        return ui->box(1036)->count() == 1;
    }
};

// A macro rather than a function, because a failing QVERIFY2 returns from the function it stands
// in, and that has to be the test itself.
#define START_MODULE(fixture, sandbox, ui, serial)                                                 \
    QVERIFY2((fixture).start(sandbox, ui, serial), qPrintable((fixture).module.error()))

// A script for the notepad dialog: page, optional text (or the demo), then the action once.
std::function<void(pb::NotepadDialog &)> NotepadActions(const QString &page, const QString *text,
                                                        bool demo, QString *contentAfter) {
    // The lambda runs later, while the dialog is open. It holds its own copy of page, but text and
    // contentAfter are copied as pointers, so the strings behind them must outlive the click that
    // opens the dialog.
    return [=](pb::NotepadDialog &dialog) {
        dialog.pageBox()->setText(page);
        // The demo button takes precedence over text. With neither, the content stays as the
        // dialog presents it, which is what a read needs.
        if (demo)
            dialog.findChild<QPushButton *>("demoButton")->click();
        else if (text != nullptr)
            dialog.contentBox()->setPlainText(*text);
        dialog.findChild<QPushButton *>("actionButton")->click();
        // Taken after the action, so it holds the page just read or the text that remained after a
        // refusal.
        if (contentAfter != nullptr)
            *contentAfter = dialog.contentBox()->toPlainText();
    };
}

} // namespace

// The tests with a module share one pattern: start the fixture, queue a dialog script or a control
// line, click a numbered control, then compare the status text in control 1010. Only notepadText
// works on the parser alone and needs no module.
class SmallCommandsTest : public QObject {
    Q_OBJECT
  private slots:
    void notepadText_data();
    void notepadText();
    void notepadWriteAndReadBack();
    void notepadRefusals_data();
    void notepadRefusals();
    void notepadClosedAtOnce();
    void randomNumber_data();
    void randomNumber();
    void templateCount();
};

void SmallCommandsTest::notepadText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("bytes"); // the first bytes; the rest must be 0
    using E = pb::NotepadTextError;
    QTest::newRow("empty") << "" << int(E::None) << QByteArray();
    QTest::newRow("AB") << "AB" << int(E::None) << QByteArray("\xAB", 1);
    QTest::newRow("AB and a blank") << "AB " << int(E::None) << QByteArray("\xAB", 1);
    // Four characters fit neither n values with blanks between them (3n - 1) nor the same with a
    // trailing blank (3n), so the length is refused.
    QTest::newRow("AB D") << "AB D" << int(E::Length) << QByteArray();
    // Three characters pass the length rule, just as "AB " does, so the error is about the third
    // character not being a blank.
    QTest::newRow("ABD") << "ABD" << int(E::Separator) << QByteArray();
    QTest::newRow("ab 0f") << "ab 0f" << int(E::None) << QByteArray("\xAB\x0F", 2);
    QTest::newRow("AG 00") << "AG 00" << int(E::Character) << QByteArray();
    QTest::newRow("demo") << kDemo << int(E::None)
                          << QByteArray::fromHex(kDemo.toLatin1().replace(' ', ""));
    // 33 values take 99 characters, three more than the 96 that fill a page.
    QTest::newRow("33 values") << QString("00 ").repeated(33) << int(E::Length) << QByteArray();
}

void SmallCommandsTest::notepadText() {
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(QByteArray, bytes);
    pb::NotepadPage page;
    // A filler other than 0 shows whether the parser really clears the bytes after the typed
    // values; a zeroed page would hide it.
    page.fill(0x5A);
    const pb::NotepadTextError result = pb::ParseNotepadText(text, &page);
    QCOMPARE(int(result), error);
    // After an error the content of the page is not checked, so the bytes column stays empty in
    // those rows.
    if (result != pb::NotepadTextError::None)
        return;
    QByteArray expected = bytes;
    // Pads to a full page: "AB" gives one byte and 31 zeros, while the demo text already has 32
    // bytes and gets none.
    expected.append(QByteArray(32 - bytes.size(), '\0'));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(page.data()), 32), expected);
    // What a read shows (96 characters ending in a blank) reads back to the same bytes.
    const QString shown = pb::NotepadText(page);
    QCOMPARE(shown.size(), 96);
    pb::NotepadPage again{};
    QCOMPARE(int(pb::ParseNotepadText(shown, &again)), int(pb::NotepadTextError::None));
    QVERIFY(again == page);
}

void SmallCommandsTest::notepadWriteAndReadBack() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    ModuleFixture fixture;
    START_MODULE(fixture, sandbox, ui, false);
    // The script has to be set before the click on 2015, because the dialog is opened and finished
    // inside that click.
    ui.questions->notepadScript = NotepadActions("3", nullptr, true, nullptr);
    Click(*ui.dialog, 2015);
    // The status line carries the text without the tick, while the message box shows it with the
    // tick.
    QCOMPARE(ui->ControlText(1010), QString("Write Notepad Success!"));
    QCOMPARE(ui.questions->messageTexts(),
             QStringList{QString::fromUtf8("Write Notepad Success! √")});
    QString shown;
    // Same page as the write, but with neither demo nor text, so whatever ends up in shown came
    // from the module.
    ui.questions->notepadScript = NotepadActions("3", nullptr, false, &shown);
    Click(*ui.dialog, 2014);
    QCOMPARE(ui->ControlText(1010), QString("Read Notepad Success!"));
    QCOMPARE(shown, kDemo + " ");
    // Another page is still empty.
    ui.questions->notepadScript = NotepadActions("4", nullptr, false, &shown);
    Click(*ui.dialog, 2014);
    QCOMPARE(shown, QString("00 ").repeated(32));
}

void SmallCommandsTest::notepadRefusals_data() {
    // Each row breaks one rule only. Page 16 is the first value past the range and comes with
    // valid text, and the rows with bad text use the valid page 0.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("page 16") << "16"
                             << "AB"
                             << "Please enter an integer between 0 and 15.";
    QTest::newRow("wrong length") << "0"
                                  << "AB D"
                                  << "Input format error, please re-enter! \r\n\r\n format: 00 FF "
                                     "(please each filled hexadecimal number 00 ~ FF)";
    QTest::newRow("missing blank") << "0"
                                   << "ABD"
                                   << "Input format error, please re-enter! \r\n\r\n format: 00 FF "
                                      "(hexadecimal number between with a separate space)";
    QTest::newRow("not hexadecimal")
        << "0"
        << "AG 00"
        << "Illegal importation of characters, please re-enter! \r\n\r\n only allows the "
           "importation of hexadecimal number, such as 0 ~ 9, a ~ f, A ~ F";
}

void SmallCommandsTest::notepadRefusals() {
    REQUIRE_VMODULE();
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Sandbox sandbox;
    DialogUnderTest ui;
    ModuleFixture fixture;
    START_MODULE(fixture, sandbox, ui, false);
    QString left;
    ui.questions->notepadScript = NotepadActions(page, &text, false, &left);
    Click(*ui.dialog, 2015);
    // Comparing the whole list also proves that a refusal shows one message and no second one for
    // the failed write.
    QCOMPARE(ui.questions->messageTexts(), QStringList{message});
    QCOMPARE(left, text); // the typed text stays for correcting
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Write Notepad Failed! ×"));
    QCOMPARE(ui->InfoSuccess, 0);
}

void SmallCommandsTest::notepadClosedAtOnce() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    ModuleFixture fixture;
    START_MODULE(fixture, sandbox, ui, false);
    // With entry 0 of box 1056 chosen the status text is expected in Chinese; the tests that leave
    // the box alone expect English.
    Choose(*ui.dialog, 1056, 0);
    // No script is queued here, so the dialog ends without a read, and that must count as a
    // failure.
    Click(*ui.dialog, 2014);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("读记事本操作失败! ×"));
    QCOMPARE(ui->InfoSuccess, 0);
}

void SmallCommandsTest::randomNumber_data() {
    QTest::addColumn<bool>("serial");
    QTest::newRow("USB") << false;
    QTest::newRow("COM") << true;
}

void SmallCommandsTest::randomNumber() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    Sandbox sandbox;
    DialogUnderTest ui;
    ModuleFixture fixture;
    START_MODULE(fixture, sandbox, ui, serial);
    Click(*ui.dialog, 2016);
    // The value differs from run to run, so only its form is checked: exactly eight upper-case
    // hexadecimal digits.
    QVERIFY2(QRegularExpression("^The random data is: [0-9A-F]{8}$")
                 .match(ui->ControlText(1010))
                 .hasMatch(),
             qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->InfoSuccess, 1);
    // Sent only after the successful click, so the same control is seen both working and failing.
    // The reply must start with "ok", or the second click would prove nothing.
    QVERIFY(fixture.module.control("fail 14 1").startsWith("ok"));
    Click(*ui.dialog, 2016);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Fail to get random data! ×"));
    QCOMPARE(ui->InfoSuccess, 0);
}

void SmallCommandsTest::templateCount() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    ModuleFixture fixture;
    START_MODULE(fixture, sandbox, ui, false);
    // Has to come before storing, as templates are made from fingers that the module then places
    // by itself.
    QVERIFY(fixture.module.control("auto on").startsWith("ok"));
    QVERIFY(StoreFingerTemplates(*ui.dialog, {1, 2}));
    Click(*ui.dialog, 2018);
    QCOMPARE(ui->ControlText(1010), QString("Valid template number: 2"));
    // The count was just read correctly, so the failure text below can only come from this
    // injected error.
    QVERIFY(fixture.module.control("fail 1d 1").startsWith("ok"));
    Click(*ui.dialog, 2018);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Fail to read valid template number! ×"));
}

QTEST_MAIN(SmallCommandsTest)
#include "tst_small_commands.moc"
