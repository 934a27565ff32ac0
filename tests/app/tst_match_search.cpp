// Match, Search, Con Search and Quick Search against a virtual module.
#include "app_fixture.h"

#include "operations/template_list.h"
#include "shell/operation_log.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;

namespace {

// Finds the row by its whole text, so "4" cannot pick a row that reads "14".
void ClickRow(DialogUnderTest &ui, const QString &text) {
    auto *list = ui->controlAs<QTableWidget>(1038);
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // The click goes to the viewport because visualItemRect gives viewport coordinates, not those
    // of the table widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

// Runs the event loop until the session reports no operation busy, for at most 30 seconds. Tests
// call it before reading the outcome, since a click may return while the operation still runs.
void Finish(DialogUnderTest &ui) {
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
}

// A module with templates at the given pages, the n-th page holding finger n (the automatic
// finger moves on after every store). Afterwards no finger lies on the sensor until place().
struct SearchFixture {
    VirtualModule module;
    // Returns false at the first step that fails, leaving the later ones undone. Finger numbers
    // start at 1 and follow the order of pages, not their values: with {0, 4}, page 0 holds finger
    // 1 and page 4 holds finger 2.
    bool start(Sandbox &sandbox, DialogUnderTest &ui, const QList<int> &pages) {
        const QString folder = sandbox.path("vm");
        if (!module.start(folder, {"--usb", folder + "/usb.sock"}) ||
            !module.control("auto on").startsWith("ok"))
            return false;
        // Must be set before the click on the open button below, which has to find the module at
        // this socket.
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
        ui->controlAs<QPushButton>(1)->click();
        if (ui->box(1036)->count() != 1 || !StoreFingerTemplates(*ui.dialog, pages))
            return false;
        Choose(*ui.dialog, 1036, 0); // refreshes the list
        // Automatic placing is needed only while storing. Left on, it could put a finger down that
        // the test did not choose.
        return module.control("auto off").startsWith("ok") &&
               module.control("lift").startsWith("ok");
    }
    // Finger n lies on the sensor until the next place.
    bool place(int finger) {
        return module.control(QString("place %1").arg(finger)).startsWith("ok");
    }
};

// Variadic because the preprocessor splits a page list such as {0, 4} at its comma. As a macro,
// its QVERIFY2 also ends the calling test on failure, which a helper function could not do.
#define START_SEARCH(fixture, sandbox, ui, ...)                                                    \
    QVERIFY2((fixture).start(sandbox, ui, __VA_ARGS__), qPrintable((fixture).module.error()))

// Gives -1 when the text does not match, a value no captured run of digits can produce, so one
// range check on the result covers both the wording and the number.
int Captured(const QString &text, const QString &pattern, int group) {
    const auto match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(group).toInt() : -1;
}

} // namespace

class MatchSearchTest : public QObject {
    Q_OBJECT
  private slots:
    void matchNeedsASelectedTemplate();
    void matchPassesTheSameFingerOnly();
    void matchAgainstAnEmptyPage();
    void searchFindsTheEnrolledFingerOnly();
    // Qt Test pairs this slot with the test by its _data suffix and runs the test once for each
    // row.
    void countedContinuousSearchEndsItself_data();
    void countedContinuousSearchEndsItself();
    void cancelWhileTheContinuousSearchWaits();
};

void MatchSearchTest::matchNeedsASelectedTemplate() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {0});
    Click(*ui.dialog, 2008);
    QCOMPARE(ui->ControlText(1010), QString("Please select the template first. "));
    QCOMPARE(ui->InfoSuccess, 0);
    // Checked without Finish: the refusal must come at the click itself, with no operation left
    // running.
    QVERIFY(!ui->session().Operations().busy());
}

void MatchSearchTest::matchPassesTheSameFingerOnly() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {0, 4});
    ClickRow(ui, "4");
    QVERIFY(fixture.place(2)); // the finger of page 4
    Click(*ui.dialog, 2008);
    Finish(ui);
    const QString pass = R"(^Pass!   FingerID=4\r\nTime used: \d+ ms\r\nScore: (\d+)$)";
    QVERIFY2(Captured(ui->ControlText(1010), pass, 1) >= 50, qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->InfoSuccess, 1);
    QVERIFY(fixture.place(1)); // the finger of page 0
    Click(*ui.dialog, 2008);
    Finish(ui);
    const QString deny = R"(^Deny!   FingerID=4\r\nTime used: \d+ ms\r\nScore: (\d+)$)";
    const int score = Captured(ui->ControlText(1010), deny, 1);
    // The lower bound rejects the -1 of a text that does not match; without it a wrong message
    // would pass as a low score.
    QVERIFY2(score >= 0 && score < 50, qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->InfoSuccess, 0);
}

void MatchSearchTest::matchAgainstAnEmptyPage() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {0});
    QVERIFY(fixture.place(1));
    pb::InsertTemplateRow(ContextOf(*ui.dialog), 5); // listed, but the module holds nothing there
    ClickRow(ui, "5");
    // The info box keeps only its last text, so the log is what shows whether a prompt appeared in
    // between.
    ui->LogEnabled = true;
    Click(*ui.dialog, 2008);
    Finish(ui);
    ui->LogEnabled = false;
    QCOMPARE(ui->InfoSuccess, 0);
    QVERIFY(ui->ControlText(1010) != "Please put your finger to sensor...");
    QFile log(pb::LogFilePath(QDate::currentDate()));
    // Opening must succeed, or a log that was never written would pass the next check.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("Please put your finger")); // no finger was asked for
}

void MatchSearchTest::searchFindsTheEnrolledFingerOnly() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {7});
    QVERIFY(fixture.place(1));
    Click(*ui.dialog, 2009);
    Finish(ui);
    const QString found = QString::fromUtf8(
        R"(^Find same finger! √  FingerID=7\r\nTime used: \d+ ms\r\nScore: (\d+)$)");
    QVERIFY2(Captured(ui->ControlText(1010), found, 1) >= 50, qPrintable(ui->ControlText(1010)));
    // Finger 2 was never stored, as the single page 7 took finger 1.
    QVERIFY(fixture.place(2));
    Click(*ui.dialog, 2009);
    Finish(ui);
    QVERIFY2(QRegularExpression(
                 QString::fromUtf8(R"(^Not Find same finger!  × \r\nTime used: \d+ ms\r\n$)"))
                 .match(ui->ControlText(1010))
                 .hasMatch(),
             qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->InfoSuccess, 0);
}

void MatchSearchTest::countedContinuousSearchEndsItself_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("Con Search") << 2010;
    QTest::newRow("Quick Search") << 2011;
}

void MatchSearchTest::countedContinuousSearchEndsItself() {
    REQUIRE_VMODULE();
    QFETCH(int, button);
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {2});
    QTest::keyClick(ui.dialog.get(), Qt::Key_5, Qt::ControlModifier);
    QTest::keyClick(ui.dialog.get(), Qt::Key_6, Qt::ControlModifier); // shows Quick Search
    // Placed once: the finger stays down, so all ten rounds find it.
    QVERIFY(fixture.place(1));
    Click(*ui.dialog, button);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString("Succ : 10   Failed : 0"));
    QCOMPARE(ui->session().UseHighSpeedSearch(), button == 2011);
    QVERIFY(ui->control(2002)->isEnabled());
}

void MatchSearchTest::cancelWhileTheContinuousSearchWaits() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    DialogUnderTest ui;
    SearchFixture fixture;
    START_SEARCH(fixture, sandbox, ui, {2});
    Click(*ui.dialog, 2010);
    // No finger lies on the sensor after start, so the search stays at this prompt. Waiting for it
    // makes sure Cancel arrives during the wait and not before it.
    QTRY_COMPARE(ui->ControlText(1010), QString(">>Please put your finger to sensor..."));
    Click(*ui.dialog, 2001);
    Finish(ui);
    QCOMPARE(ui->ControlText(1010), QString("The operation was canceled."));
}

QTEST_MAIN(MatchSearchTest)
#include "tst_match_search.moc"
