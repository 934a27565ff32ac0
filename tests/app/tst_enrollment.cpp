// The start-page dialog, Enroll and Con Enroll against a virtual module.
#include "app_fixture.h"

#include "operations/template_list.h"
#include "shell/operation_log.h"
#include "shell/program_state.h"
#include "tools/start_address_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;

namespace {

// The press numbers of the prompts in the log, in order.
QStringList Prompts(const QStringList &texts) {
    // Texts that are not press prompts are skipped, so the result can be shorter than the log, or
    // empty.
    QStringList numbers;
    // Anchored at both ends with one captured digit: a log entry that carries a prompt among other
    // text is not counted.
    const QRegularExpression prompt(R"(^(\d)\.Please put your finger to sensor\.\.\.$)");
    for (const QString &text : texts)
        if (auto match = prompt.match(text); match.hasMatch())
            numbers << match.captured(1);
    return numbers;
}

// A module with fingers placed automatically, opened as USB_No.0, logging on.
struct EnrollFixture {
    VirtualModule module;
    // Returns true only when the module started and the dialog then lists exactly one entry in box
    // 1036. Logging is switched on before any operation runs, because the tests read the press
    // prompts back from the log.
    bool start(Sandbox &sandbox, int capacity, DialogUnderTest &ui) {
        const QString folder = sandbox.path("vm");
        if (!StartAutoUsbModule(module, folder, capacity))
            return false;
        OpenFolderModule(ui, folder, false);
        ui->LogEnabled = true;
        return ui->box(1036)->count() == 1;
    }
};

// A macro rather than a function, since QVERIFY2 fails by returning from the function it is
// expanded in: here that is the test itself, which must not go on without a module.
#define START_ENROLL(fixture, sandbox, capacity, ui)                                               \
    QVERIFY2((fixture).start(sandbox, capacity, ui), qPrintable((fixture).module.error()))

// Operations run on after the click that starts them, so results are read only once the session is
// no longer busy. QTRY keeps the event loop running while it waits, up to 30 seconds.
void Finish(DialogUnderTest &ui) {
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Each module
// test builds its own sandbox, dialog and module, so no stored page carries over to the next.
class EnrollmentTest : public QObject {
    Q_OBJECT
  private slots:
    void startAddressDialog_data();
    void startAddressDialog();
    void startAddressDialogCancel();
    void enrollStoresAndAdvances();
    void refusedStoreFailsAfterThePresses_data();
    void refusedStoreFailsAfterThePresses();
    void featureFailureRepeatsThePress();
    void listedPage();
    void showImage_data();
    void showImage();
    void conEnrollGoesOnAtTheNextPage();
};

void EnrollmentTest::startAddressDialog_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("page");
    // The largest number accepted; 100000 below is the first one refused. The page column of the
    // refused rows is never compared.
    QTest::newRow("99999") << "99999" << true << 99999;
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("100000") << "100000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void EnrollmentTest::startAddressDialog() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, page);
    pb::StartAddressDialog dialog(12);
    auto *number = dialog.findChild<QLineEdit *>("ctl1058");
    QCOMPARE(number->text(), QString("12"));
    QCOMPARE(dialog.windowTitle(), QString("User Address"));
    dialog.show();
    number->setText(text);
    dialog.findChild<QPushButton *>("ctl1")->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    // QDialog's result is Rejected before any button closes it too, so visibility is what shows
    // that a refused number leaves the dialog open for another try.
    QCOMPARE(dialog.isVisible(), !accepted);
    if (accepted)
        QCOMPARE(dialog.pageId(), page);
    else
        QVERIFY(!dialog.findChild<QLabel *>("notice")->text().isEmpty());
}

void EnrollmentTest::startAddressDialogCancel() {
    // Set before the dialog is built, as the title is checked right after construction, and put
    // back to 1033 at the end because the variable outlives this test.
    LanguageId = 2052;
    pb::StartAddressDialog dialog(3);
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("设置用户地址"));
    dialog.show();
    dialog.findChild<QLineEdit *>("ctl1058")->setText("77");
    dialog.findChild<QPushButton *>("ctl2")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    LanguageId = 1033;
}

void EnrollmentTest::enrollStoresAndAdvances() {
    REQUIRE_VMODULE();
    // Locals are destroyed in reverse order: the module goes first, then the dialog, and the
    // sandbox whose folder the module was started in goes last.
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 1000, ui);
    // One answer for each of the first two page dialogs; the third click finds none left, which
    // counts as Cancel.
    ui.questions->pageAnswers = {5, 6};
    Click(*ui.dialog, 2006);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString("Success to enroll!\r\nFingerID = 5."));
    QCOMPARE(Rows(ui), QStringList{"5"});
    // A successful store moves the next page on by one: 5 gives 6, which the second page dialog
    // then offers.
    QCOMPARE(ui->session().NextPageId(), 6);
    Click(*ui.dialog, 2006);
    Finish(ui);
    QCOMPARE(ui.questions->offeredPages, std::vector<int>({0, 6}));
    QCOMPARE(Rows(ui), QStringList({"5", "6"}));
    QCOMPARE(ModuleTemplateCount(ui), 2);
    QCOMPARE(Prompts(LogTexts()), QStringList({"1", "2", "1", "2"}));
    // Cancel in the page dialog starts nothing.
    Click(*ui.dialog, 2006);
    QVERIFY(!ui->session().Operations().busy());
    // Page 6 was stored, giving 7; the cancelled dialog leaves that as it is.
    QCOMPARE(ui->session().NextPageId(), 7);
}

void EnrollmentTest::refusedStoreFailsAfterThePresses_data() {
    QTest::addColumn<int>("sensorType");
    QTest::addColumn<QStringList>("prompts");
    QTest::newRow("Normal Sensor") << 0 << QStringList({"1", "2"});
    // The numbering starts again at 1 after the third press, so this sensor type asks for six
    // presses where the normal one asks for two.
    QTest::newRow("TYPE2") << 3 << QStringList({"1", "2", "3", "1", "2", "3"});
}

void EnrollmentTest::refusedStoreFailsAfterThePresses() {
    REQUIRE_VMODULE();
    QFETCH(int, sensorType);
    QFETCH(QStringList, prompts);
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 300, ui);
    Choose(*ui.dialog, 1076, sensorType);
    ui.questions->pageAnswers = {500}; // beyond the library: the module refuses the store
    Click(*ui.dialog, 2006);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString("Enroll failed!"));
    QCOMPARE(ui->InfoSuccess, 0);
    // Every press is asked for before the store is refused: the page is not checked against the
    // capacity of 300 up front.
    QCOMPARE(Prompts(LogTexts()), prompts);
    QCOMPARE(Rows(ui), QStringList());
    // The chosen page is kept but not advanced; a successful store would have made it 501.
    QCOMPARE(ui->session().NextPageId(), 500);
}

void EnrollmentTest::featureFailureRepeatsThePress() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 1000, ui);
    // Armed before the click so that it hits the first press. Error 6 is logged with the re-enroll
    // text and press 1 is asked for again, hence 1, 1, 2.
    QVERIFY(fixture.module.control("fail 02 6 1").startsWith("ok"));
    ui.questions->pageAnswers = {1};
    Click(*ui.dialog, 2006);
    Finish(ui);
    const QStringList texts = LogTexts();
    QCOMPARE(Prompts(texts), QStringList({"1", "1", "2"}));
    QVERIFY(texts.contains(QString::fromUtf8(PSErr2Str(6)) + "\r\nPlease re-enroll!"));
    QCOMPARE(ui->ControlText(1010), QString("Success to enroll!\r\nFingerID = 1."));
}

void EnrollmentTest::listedPage() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 120, ui);
    // Page 3 for all three clicks: stored first, then declined, then overwritten.
    ui.questions->pageAnswers = {3, 3, 3};
    Click(*ui.dialog, 2006);
    Finish(ui);
    QCOMPARE(Rows(ui), QStringList{"3"});
    QFile file("FGTemplate.dat");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the page as two bytes, high byte first: page 3 is 00 03.
    QCOMPARE(file.readAll(), QByteArray::fromHex("0003"));
    // Closed so that the second open succeeds and reads the file from its start again.
    file.close();
    // Listed, ReplaceMB off, answer No: nothing starts.
    ui.questions->yesAnswer = false;
    // A marker text: if it is still there after the click, the declined enrollment wrote nothing
    // to the info area.
    ui->ShowInfo("before", 1);
    Click(*ui.dialog, 2006);
    QVERIFY(!ui->session().Operations().busy());
    QCOMPARE(ui.questions->questions,
             QStringList{"The address has user! do you want to overwrite?"});
    QCOMPARE(ui->ControlText(1010), QString("before"));
    // ReplaceMB on: no question; the list and the file keep one entry.
    ui->controlAs<QCheckBox>(1059)->setChecked(true);
    Click(*ui.dialog, 2006);
    Finish(ui);
    // Still the one question from the declined click.
    QCOMPARE(ui.questions->questions.size(), 1);
    QCOMPARE(ui->ControlText(1010), QString("Success to enroll!\r\nFingerID = 3."));
    QCOMPARE(Rows(ui), QStringList{"3"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("0003"));
}

void EnrollmentTest::showImage_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void EnrollmentTest::showImage() {
    REQUIRE_VMODULE();
    QFETCH(bool, show);
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 1000, ui);
    ui->controlAs<QCheckBox>(1037)->setChecked(show);
    ui.questions->pageAnswers = {0};
    Click(*ui.dialog, 2006);
    Finish(ui);
    QCOMPARE(ui->ImageShown, show ? 1 : 0);
    // The log entry is tied to the check box as well: with it off, the transfer is not even
    // announced.
    QCOMPARE(LogTexts().contains("Get Image Success!\r\nImage transfering..."), show);
}

void EnrollmentTest::conEnrollGoesOnAtTheNextPage() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    EnrollFixture fixture;
    START_ENROLL(fixture, sandbox, 1000, ui);
    pb::InsertTemplateRow(ContextOf(*ui.dialog),
                          11); // listed: the loop asks about it by its number
    ui.questions->yesAnswer = true;
    ui.questions->pageAnswers = {10};
    Click(*ui.dialog, 2007);
    // The run does not end by itself after a page, so the test waits for row 12 and then presses
    // Cancel.
    QTRY_VERIFY_WITH_TIMEOUT(Rows(ui).contains("12"), 30000);
    Click(*ui.dialog, 2001);
    Finish(ui);
    // 11 was listed first (row 0) and overwritten without a second row; 10 went to index 1.
    QCOMPARE(Rows(ui).mid(0, 3), QStringList({"11", "10", "12"}));
    QCOMPARE(ui.questions->offeredPages, std::vector<int>{0}); // asked once
    QCOMPARE(
        ui.questions->questions.first(),
        QString("Start Enroll! FingerID=11\r\nThe address has user! do you want to overwrite?"));
    const QStringList texts = LogTexts();
    for (const char *id : {"10", "11", "12"})
        QVERIFY(texts.contains(QString("Success to enroll!\r\nFingerID = %1.").arg(id)));
    // Cancel may land after further pages were stored, so 13 is only the lower bound; for the same
    // reason only the first three rows are compared.
    QVERIFY(ui->session().NextPageId() >= 13);
}

QTEST_MAIN(EnrollmentTest)
#include "tst_enrollment.moc"
