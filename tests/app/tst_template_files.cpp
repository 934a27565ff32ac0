// Template library files (".mb") and character files (".dat") against a virtual module.
#include "app_fixture.h"

#include "operations/template_list.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <thread>

using namespace pbtest;

namespace {

void Finish(DialogUnderTest &ui) {
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file, so callers check
    // the size or the content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in a folder, hidden ones too.
QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// How long the module's helper thread waits for the held command, and how often it looks.
constexpr auto kHoldLimit = std::chrono::seconds(30);
constexpr auto kHoldPoll = std::chrono::milliseconds(5);
// PSUpChar's instruction, as the module's status shows a held command.
const QString kUpCharInstruction = "08";

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // Opening for writing truncates an older file, and the QFile destructor closes the new one
    // before the caller uses it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A USB module of the given capacity with templates (of different fingers) at the given pages.
struct LibraryFixture {
    VirtualModule module;
    // Leaves the dialog with one device selected and its list filled. The error text printed by
    // START_LIBRARY is the module's own.
    bool start(Sandbox &sandbox, DialogUnderTest &ui, int capacity, const QList<int> &pages) {
        const QString folder = sandbox.path("vm");
        // The order matters: the control line is sent only if the module has started, and
        // automatic fingers must be on before templates are stored.
        if (!module.start(
                folder, {"--usb", folder + "/usb.sock", "--capacity", QString::number(capacity)}) ||
            !module.control("auto on").startsWith("ok"))
            return false;
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
        ui->controlAs<QPushButton>(1)->click();
        if (ui->box(1036)->count() != 1 || !StoreFingerTemplates(*ui.dialog, pages))
            return false;
        // Choosing the device again refreshes the list, which must happen after storing for the
        // new pages to show.
        Choose(*ui.dialog, 1036, 0);
        return true;
    }
};

// The preprocessor splits a braced list such as {2, 5, 9} at its commas, so the pages are taken as
// variable arguments and put together again.
#define START_LIBRARY(fixture, sandbox, ui, capacity, ...)                                         \
    QVERIFY2((fixture).start(sandbox, ui, capacity, __VA_ARGS__),                                  \
             qPrintable((fixture).module.error()))

// Selects a row of the template list as the operator does, with a click.
void ClickTemplateRow(DialogUnderTest &ui, int row) {
    auto *list = ui->controlAs<QTableWidget>(1038);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row, 0)).center());
}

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
    void saveCharacterWhoseFolderGoes_data();
    void saveCharacterWhoseFolderGoes();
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
    // 1500 bytes are two whole records (1024) and 476 bytes over; the incomplete record is not
    // stored.
    QTest::newRow("1500 bytes") << 1500 << 2;
    // A file without records still counts as a success with a total of 0.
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
    ClickTemplateRow(ui, 0);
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

void TemplateFilesTest::saveCharacterWhoseFolderGoes_data() {
    QTest::addColumn<bool>("fileInItsPlace");
    QTest::newRow("folder removed") << false;
    QTest::newRow("a file in the folder's place") << true;
}

// Save Character makes its file once the template has come. When the folder goes while the
// module holds the upload (it was there when the program tried it first), the write fails:
// "Create Character file failed!", nothing left behind, the module as before.
void TemplateFilesTest::saveCharacterWhoseFolderGoes() {
    QFETCH(bool, fileInItsPlace);
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    START_LIBRARY(fixture, sandbox, ui, 1000, {6});
    ClickTemplateRow(ui, 0);
    const QString folder = sandbox.path("out");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray inItsPlace = "not a folder";
    QStringList entriesAfter = Entries(sandbox.path(""));
    if (!fileInItsPlace)
        entriesAfter.removeAll("out");
    const QString stateBefore = fixture.module.control("state");
    // Save Character loads the page into a buffer (PSLoadChar), then uploads it (PSUpChar): the
    // 2nd command is held while the folder goes.
    QVERIFY(fixture.module.control("arm 2 hold").startsWith("ok"));
    QString held = "none";
    std::thread mover([&] {
        const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
        while (held == "none" && std::chrono::steady_clock::now() < deadline) {
            const QString status = fixture.module.control("status");
            const qsizetype at = status.indexOf("held=");
            held = at < 0 ? "none" : status.mid(at + 5).section(' ', 0, 0);
            if (held == "none")
                std::this_thread::sleep_for(kHoldPoll);
        }
        QDir(folder).removeRecursively();
        if (fileInItsPlace) {
            QFile file(folder);
            if (file.open(QIODevice::WriteOnly))
                file.write(inItsPlace);
        }
        fixture.module.control("release");
    });
    ui.questions->paths = {folder + "/finger"};
    Click(*ui.dialog, 2026);
    mover.join();
    QCOMPARE(held, kUpCharInstruction);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Create Character file failed! × "));
    QCOMPARE(ui->InfoSuccess, 0);
    QVERIFY(!ui.questions->messageTexts().join('\n').contains("success"));
    // Neither the file nor a temporary one beside it or in the program's current folder.
    QCOMPARE(Entries(sandbox.path("")), entriesAfter);
    if (fileInItsPlace)
        QCOMPARE(ReadAll(folder), inItsPlace);
    else
        QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(fixture.module.control("state"), stateBefore);
}

void TemplateFilesTest::refusals() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    LibraryFixture fixture;
    // No pages are stored, so the list is empty and nothing is selected, which the first two
    // refusals depend on.
    START_LIBRARY(fixture, sandbox, ui, 1000, {});
    Click(*ui.dialog, 2025);
    QCOMPARE(ui->ControlText(1010), QString("Fingerprint database is empty!"));
    QCOMPARE(ui->InfoSuccess, 0);
    Click(*ui.dialog, 2026);
    QCOMPARE(ui->ControlText(1010), QString("Please select the template first. "));
    ui.questions->pageAnswers = {0};
    ui.questions->paths = {sandbox.path("no-such-file.mb")};
    Click(*ui.dialog, 2024);
    // The first two refusals are complete when the click returns; this one is checked only after
    // the operation has ended.
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Open Template file failed! × "));
    QCOMPARE(ui->InfoSuccess, 0);
}

QTEST_MAIN(TemplateFilesTest)
#include "tst_template_files.moc"
