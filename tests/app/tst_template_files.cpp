// Template library files (".mb") and character files (".dat") against a virtual module.
#include "app_fixture.h"

#include "operations/template_list.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;

namespace {

void Finish(DialogUnderTest &ui) {
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A USB module of the given capacity with templates (of different fingers) at the given pages.
struct LibraryFixture {
    VirtualModule module;
    bool start(Sandbox &sandbox, DialogUnderTest &ui, int capacity, const QList<int> &pages) {
        const QString folder = sandbox.path("vm");
        if (!module.start(
                folder, {"--usb", folder + "/usb.sock", "--capacity", QString::number(capacity)}) ||
            !module.control("auto on").startsWith("ok"))
            return false;
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
        ui->controlAs<QPushButton>(1)->click();
        if (ui->box(1036)->count() != 1 || !StoreFingerTemplates(*ui.dialog, pages))
            return false;
        Choose(*ui.dialog, 1036, 0);
        return true;
    }
};

#define START_LIBRARY(fixture, sandbox, ui, capacity, ...)                                         \
    QVERIFY2((fixture).start(sandbox, ui, capacity, __VA_ARGS__),                                  \
             qPrintable((fixture).module.error()))

// Uploads the listed templates into a ".mb" file and returns its bytes.
QByteArray UploadLibrary(DialogUnderTest &ui, const QString &path) {
    ui.questions->paths = {path};
    ui->controlAs<QPushButton>(2025)->click();
    for (int i = 0; i < 3000 && ui->session().Operations().busy(); ++i)
        QTest::qWait(10);
    return ReadAll(path);
}

} // namespace

class TemplateFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void uploadThenDownloadTheLibrary();
    void downloadCountsWholeRecords_data();
    void downloadCountsWholeRecords();
    void downloadStopsAtTheCapacity();
    void downloadAsksOnceForAListedStart();
    void uploadOneTemplateAndLoadItBack();
    void refusals();
};

void TemplateFilesTest::uploadThenDownloadTheLibrary() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 1000, {2, 5, 9});
    QCOMPARE(Rows(ui), QStringList({"2", "5", "9"}));
    const QByteArray library = UploadLibrary(ui, sandbox.path("library")); // ".mb" is added
    QCOMPARE(library.size(), 0);
    const QByteArray saved = ReadAll(sandbox.path("library.mb"));
    QCOMPARE(saved.size(), 3 * 512);
    QCOMPARE(ui->ControlText(1010), QString("Save Template success!"));
    const QString report = ui.questions->messageTexts().last();
    QVERIFY2(report.startsWith("Save Template success!  Total Save: 3.\r\nFile Path: " +
                               sandbox.path("library.mb")),
             qPrintable(report));
    QVERIFY(report.endsWith("File Size: 1536bytes"));

    ui.questions->pageAnswers = {20};
    ui.questions->paths = {sandbox.path("library.mb")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010),
             QString("Load Template success!  \r\nStart PageID=20, total load 3 "));
    QCOMPARE(Rows(ui), QStringList({"2", "5", "9", "20", "21", "22"}));
    QCOMPARE(ui->session().NextPageId(), 23);
    QCOMPARE(ModuleTemplateCount(ui), 6);
    // The templates came back as they were: page 20 uploads like page 2.
    Choose(*ui.dialog, 1036, 0);
    const QByteArray again = UploadLibrary(ui, sandbox.path("again.mb"));
    QCOMPARE(again.mid(3 * 512), saved);
}

void TemplateFilesTest::downloadCountsWholeRecords_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("stored");
    QTest::newRow("1536 bytes") << 1536 << 3;
    QTest::newRow("1500 bytes") << 1500 << 2;
    QTest::newRow("empty file") << 0 << 0;
}

void TemplateFilesTest::downloadCountsWholeRecords() {
    REQUIRE_VMODULE();
    QFETCH(int, bytes);
    QFETCH(int, stored);
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 1000, {0});
    const QByteArray one = UploadLibrary(ui, sandbox.path("one.mb"));
    QCOMPARE(one.size(), 512);
    WriteAll(sandbox.path("cut.mb"), one.repeated(3).left(bytes));
    ui.questions->pageAnswers = {40};
    ui.questions->paths = {sandbox.path("cut.mb")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010),
             QString("Load Template success!  \r\nStart PageID=40, total load %1 ").arg(stored));
    QCOMPARE(ModuleTemplateCount(ui), 1 + stored);
    QCOMPARE(ui->session().NextPageId(), 40 + stored);
}

void TemplateFilesTest::downloadStopsAtTheCapacity() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 8, {0});
    const QByteArray one = UploadLibrary(ui, sandbox.path("one.mb"));
    WriteAll(sandbox.path("five.mb"), one.repeated(5));
    ui.questions->pageAnswers = {5};
    ui.questions->paths = {sandbox.path("five.mb")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010),
             QString("Load Template success!  \r\nStart PageID=5, total load 3 "));
    QCOMPARE(Rows(ui), QStringList({"0", "5", "6", "7"}));
    QCOMPARE(ui->session().NextPageId(), 8);
    // Now the start page itself is out of range (shown as a failure).
    ui.questions->pageAnswers = {8};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Address out of range! ×"));
    QCOMPARE(ui->InfoSuccess, 0);
}

void TemplateFilesTest::downloadAsksOnceForAListedStart() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    // This capacity keeps its list in "FGTemplate.dat", not in the module.
    WriteAll("FGTemplate.dat", QByteArray::fromHex("00030004"));
    START_LIBRARY(fixture, sandbox, ui, 120, {3, 4});
    QCOMPARE(Rows(ui), QStringList({"3", "4"}));
    const QByteArray two = UploadLibrary(ui, sandbox.path("two.mb"));
    QCOMPARE(two.size(), 1024);
    // Answer No: nothing starts.
    ui.questions->pageAnswers = {3};
    Click(*ui.dialog, 2024);
    QVERIFY(!ui->session().Operations().busy());
    QCOMPARE(ui.questions->questions.size(), 1);
    // Answer Yes: pages 3, 4, 5; only 5 is new to the list and the file.
    ui.questions->yesAnswer = true;
    ui.questions->pageAnswers = {3};
    WriteAll(sandbox.path("three.mb"), two + two.left(512));
    ui.questions->paths = {sandbox.path("three.mb")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui.questions->questions.size(), 2);
    QVERIFY(ui.questions->questions.last().startsWith(
        "The address has user! do you want to overwrite?\r\n(Special tips:"));
    QCOMPARE(Rows(ui), QStringList({"3", "4", "5"}));
    QCOMPARE(ReadAll("FGTemplate.dat"), QByteArray::fromHex("000300040005"));
}

void TemplateFilesTest::uploadOneTemplateAndLoadItBack() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 1000, {6});
    auto *list = ui->controlAs<QTableWidget>(1038);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0, 0)).center());
    ui.questions->paths = {sandbox.path("finger")};
    Click(*ui.dialog, 2026);
    QCOMPARE(ui->ControlText(1010), QString("Save Character success! \r\n(FingerID=6)"));
    QCOMPARE(ui.questions->messageTexts().last(),
             QString("Save Character success! (FingerID=6) \r\nFile Path: %1\r\nFile Size: "
                     "512bytes")
                 .arg(sandbox.path("finger.dat")));
    QCOMPARE(ReadAll(sandbox.path("finger.dat")).size(), 512);
    ui.questions->pageAnswers = {30};
    ui.questions->paths = {sandbox.path("finger.dat")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010),
             QString("Load Template success!  \r\nStart PageID=30, total load 1 "));
    QCOMPARE(Rows(ui), QStringList({"6", "30"}));
}

void TemplateFilesTest::refusals() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 1000, {});
    Click(*ui.dialog, 2025);
    QCOMPARE(ui->ControlText(1010), QString("Fingerprint database is empty!"));
    QCOMPARE(ui->InfoSuccess, 0);
    Click(*ui.dialog, 2026);
    QCOMPARE(ui->ControlText(1010), QString("Please select the template first. "));
    ui.questions->pageAnswers = {0};
    ui.questions->paths = {sandbox.path("no-such-file.mb")};
    Click(*ui.dialog, 2024);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Open Template file failed! × "));
    QCOMPARE(ui->InfoSuccess, 0);
}

QTEST_MAIN(TemplateFilesTest)
#include "tst_template_files.moc"
