// The template list, Delete One and Empty against a virtual module.
#include "app_fixture.h"

#include "operations/template_list.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;

namespace {

#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

// The exact match keeps "5" from finding a row such as "15". If the row is missing, the test is
// marked as failed but only this helper returns.
void ClickRow(DialogUnderTest &ui, const QString &text) {
    auto *list = ui->controlAs<QTableWidget>(1038);
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

QByteArray TemplateFile() {
    QFile file("FGTemplate.dat");
    // The word "missing" tells an absent file from an empty one, a difference that
    // emptyClearsEverything relies on.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// The name is relative, so this must be called after the fixture has changed the current
// directory, or the file lands outside the sandbox.
void WriteTemplateFile(const QByteArray &bytes) {
    QFile file("FGTemplate.dat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A module of the given capacity with fingers placed automatically, opened as USB_No.0, and the
// sandbox as the current directory (where "FGTemplate.dat" lives).
class ListFixture {
  public:
    // Starts the module and prepares the surroundings only. The test creates the dialog afterwards
    // and clicks control 1 itself to open the device.
    bool start(Sandbox &sandbox, int capacity) {
        folder_ = sandbox.path("vm");
        // Remembered before the change, so that the destructor can go back.
        previous_ = QDir::currentPath();
        QDir::setCurrent(sandbox.path(""));
        if (!module.start(
                folder_, {"--usb", folder_ + "/usb.sock", "--capacity", QString::number(capacity)}))
            return false;
        qputenv("VANTOR_VIRTUAL_USB", (folder_ + "/usb.sock").toUtf8());
        return module.control("auto on").startsWith("ok");
    }
    // The fixture is declared after the sandbox and so destroyed first, which moves the process
    // out of the sandbox folder before that goes away. The path is empty if start was never
    // called.
    ~ListFixture() {
        if (!previous_.isEmpty())
            QDir::setCurrent(previous_);
    }
    VirtualModule module;

  private:
    QString folder_;
    QString previous_;
};

} // namespace

// The capacity passed to the fixture decides where the list comes from: 1000 asks the module,
// while 120, 376 and 888 use "FGTemplate.dat". Selection and next page live in program-wide
// variables, which the tests compare along with rows, file and module count.
class TemplateListTest : public QObject {
    Q_OBJECT
  private slots:
    void listFromTheIndexTable();
    void listFromTheTemplateFile_data();
    void listFromTheTemplateFile();
    void deleteOneKeepsListFileAndModuleInStep();
    void deleteOneNeedsASelection();
    void emptyClearsEverything();
    void refusalsShowInTheFailureColour();
    void rowInsertion();
};

void TemplateListTest::listFromTheIndexTable() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 1000), qPrintable(fixture.module.error()));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QCOMPARE(Rows(ui), QStringList());
    QVERIFY(StoreFingerTemplates(*ui.dialog, {300, 8, 0, 7, 999}));
    Choose(*ui.dialog, 1036, 0); // selecting the device refreshes the list
    QCOMPARE(Rows(ui), QStringList({"0", "7", "8", "300", "999"}));
    QCOMPARE(ui->SelectedPageId(), -1);
    // Closing the device empties the list.
    Click(*ui.dialog, 1057);
    QCOMPARE(Rows(ui), QStringList());
}

void TemplateListTest::listFromTheTemplateFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    // Two bytes for each page, high byte first: 012C is 1 * 256 + 44 = 300. The rows keep the
    // order of the file.
    QTest::newRow("three records, not sorted")
        << QByteArray::fromHex("000500 02012C") << QStringList({"5", "2", "300"});
    // Five bytes hold two records, and the fifth byte gives no row.
    QTest::newRow("odd trailing byte ignored")
        << QByteArray::fromHex("0001000307") << QStringList({"1", "3"});
    QTest::newRow("no file") << QByteArray() << QStringList();
}

void TemplateListTest::listFromTheTemplateFile() {
    REQUIRE_VMODULE();
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 376), qPrintable(fixture.module.error()));
    // An empty value stands for no file at all, so none is created in that case.
    if (!file.isEmpty())
        WriteTemplateFile(file);
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QVERIFY(StoreFingerTemplates(*ui.dialog, {9})); // the module is not asked for these capacities
    Choose(*ui.dialog, 1036, 0);
    // Page 9 is in the module but in none of the expected lists, which proves that the rows come
    // from the file.
    QCOMPARE(Rows(ui), rows);
}

void TemplateListTest::deleteOneKeepsListFileAndModuleInStep() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 120), qPrintable(fixture.module.error()));
    WriteTemplateFile(QByteArray::fromHex("0000000100050009"));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QVERIFY(StoreFingerTemplates(*ui.dialog, {0, 1, 5, 9}));
    QCOMPARE(Rows(ui), QStringList({"0", "1", "5", "9"}));
    ClickRow(ui, "5");
    QCOMPARE(ui->SelectedPageId(), 5);
    QCOMPARE(ui->SelectedRowIndex(), 2);
    // A row inserted after the click moves the row of page 5; the deleted row is still page 5's.
    pb::InsertTemplateRow(ContextOf(*ui.dialog), 2);
    QCOMPARE(Rows(ui), QStringList({"0", "1", "2", "5", "9"}));
    ui.questions->yesAnswer = true;
    Click(*ui.dialog, 2012);
    QCOMPARE(ui.questions->questions, QStringList{"Do you really want to delete the user?"});
    QCOMPARE(ui->ControlText(1010), QString("Delete the address success!  (FingerID=5)"));
    QCOMPARE(Rows(ui), QStringList({"0", "1", "2", "9"}));
    QCOMPARE(TemplateFile(), QByteArray::fromHex("0000000100020009"));
    QCOMPARE(ModuleTemplateCount(ui), 3);
    QCOMPARE(ui->SelectedPageId(), -1);
}

void TemplateListTest::deleteOneNeedsASelection() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 1000), qPrintable(fixture.module.error()));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QVERIFY(StoreFingerTemplates(*ui.dialog, {4}));
    Choose(*ui.dialog, 1036, 0);
    ClickRow(ui, "4");
    QCOMPARE(ui->SelectedPageId(), 4);
    // A click on the empty part of the list drops the selection.
    auto *list = ui->controlAs<QTableWidget>(1038);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(5, list->viewport()->height() - 5));
    QCOMPARE(ui->SelectedPageId(), -1);
    Click(*ui.dialog, 2012);
    QCOMPARE(ui->ControlText(1010), QString("Please select the template first. "));
    QCOMPARE(ui->InfoSuccess, 0);
    QVERIFY(ui.questions->questions.isEmpty());
    // Answer No: nothing happens.
    ClickRow(ui, "4");
    ui.questions->yesAnswer = false;
    ui->ShowInfo("before", 1);
    Click(*ui.dialog, 2012);
    QCOMPARE(ui->ControlText(1010), QString("before"));
    QCOMPARE(ModuleTemplateCount(ui), 1);
    QCOMPARE(Rows(ui), QStringList{"4"});
}

void TemplateListTest::emptyClearsEverything() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 888), qPrintable(fixture.module.error()));
    WriteTemplateFile(QByteArray::fromHex("00030004"));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QVERIFY(StoreFingerTemplates(*ui.dialog, {3, 4}));
    ui->session().SetNextPageId(17);
    ui.questions->yesAnswer = true;
    Click(*ui.dialog, 2013);
    QCOMPARE(ui.questions->questions, QStringList{"Do you really want to clear all user?"});
    QCOMPARE(ui->ControlText(1010), QString("Success to clear!"));
    QCOMPARE(Rows(ui), QStringList());
    QCOMPARE(TemplateFile(), QByteArray());
    QCOMPARE(ui->session().NextPageId(), 0);
    QCOMPARE(ModuleTemplateCount(ui), 0);
}

void TemplateListTest::refusalsShowInTheFailureColour() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    ListFixture fixture;
    QVERIFY2(fixture.start(sandbox, 1000), qPrintable(fixture.module.error()));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QVERIFY(StoreFingerTemplates(*ui.dialog, {6}));
    Choose(*ui.dialog, 1036, 0);
    ClickRow(ui, "6");
    ui.questions->yesAnswer = true;
    // Makes the module answer the deletion with code 16, whose text must then appear in the status
    // line. The row stays, because the template was not deleted.
    QVERIFY(fixture.module.control("fail 0c 16").startsWith("ok"));
    Click(*ui.dialog, 2012);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8(PSErr2Str(16)));
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(Rows(ui), QStringList{"6"});
    // The same for clearing everything, with code 17: a refused command must leave the list as it
    // was.
    QVERIFY(fixture.module.control("fail 0d 17").startsWith("ok"));
    Click(*ui.dialog, 2013);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8(PSErr2Str(17)));
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(Rows(ui), QStringList{"6"});
}

void TemplateListTest::rowInsertion() {
    Sandbox sandbox;
    DialogUnderTest ui;
    for (int page : {0, 1, 2, 5})
        pb::InsertTemplateRow(ContextOf(*ui.dialog), page);
    pb::InsertTemplateRow(ContextOf(*ui.dialog), 3);
    QCOMPARE(Rows(ui), QStringList({"0", "1", "2", "3", "5"}));
    pb::InsertTemplateRow(ContextOf(*ui.dialog), 9);
    QCOMPARE(Rows(ui), QStringList({"0", "1", "2", "3", "5", "9"}));
    QCOMPARE(pb::IsTemplateListed(ContextOf(*ui.dialog), 5), 1);
    QCOMPARE(pb::IsTemplateListed(ContextOf(*ui.dialog), 4), 0);
}

QTEST_MAIN(TemplateListTest)
#include "tst_template_list.moc"
