// The command console against a virtual module: its counters against faults the module is told
// to make, the round-trip figures, the confirmation asked before an instruction that changes the
// module, Stop between two commands, a module closed under a repeat, raw frames, and the dialog
// answering while an exchange waits.
#include "app_fixture.h"

#include "console/command_console_window.h"
#include "console/console_frames.h"
#include "session/bench_session.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace pbtest;
using pb::console::CommandConsoleWindow;

namespace {

constexpr int kRunLimitMs = 60000;
// A short time limit for the commands whose answer the module keeps back.
constexpr int kShortLimitMs = 300;

struct ConsoleFixture {
    Sandbox sandbox;
    VirtualModule module;
    DialogUnderTest ui;
    CommandConsoleWindow *console = nullptr;

    bool start(bool serial) {
        const QString folder = sandbox.path("vm");
        if (!module.start(
                folder, {serial ? "--serial" : "--usb", folder + (serial ? "/com" : "/usb.sock")}))
            return false;
        if (serial)
            qunsetenv("VANTOR_VIRTUAL_USB"); // left by an earlier case
        ui->show();
        OpenFolderModule(ui, folder, serial);
        if (!QTest::qWaitFor([&] { return ui->box(1036)->count() == 1; }, kRunLimitMs))
            return false;
        console = ui->ShowCommandConsole();
        return console != nullptr;
    }
    // Chooses the instruction of the list that sends code (the "other" entry for -1).
    void choose(int code) {
        auto *box = console->findChild<QComboBox *>("consoleInstruction");
        const QString prefix = QString("%1 ").arg(code, 2, 16, QChar('0')).toUpper();
        for (int i = 0; i < box->count(); ++i)
            if (code < 0 ? i == box->count() - 1 : box->itemText(i).startsWith(prefix))
                box->setCurrentIndex(i);
        console->findChild<QTabWidget *>("consoleMode")->setCurrentIndex(0);
    }
    void parameter(int index, const QString &text) {
        console->findChild<QLineEdit *>(QString("consoleParameter%1").arg(index))->setText(text);
    }
    void options(int repeat, int intervalMs, int timeLimitMs) {
        console->findChild<QSpinBox *>("consoleRepeat")->setValue(repeat);
        console->findChild<QSpinBox *>("consoleInterval")->setValue(intervalMs);
        console->findChild<QSpinBox *>("consoleTimeLimit")->setValue(timeLimitMs);
    }
    bool runToEnd() {
        if (!console->send())
            return false;
        return QTest::qWaitFor([&] { return !console->running(); }, kRunLimitMs);
    }
    QString status() const { return console->findChild<QLabel *>("consoleStatus")->text(); }
    int moduleCommands() {
        const QString line = module.control("status");
        const int at = line.indexOf("commands=");
        return at < 0 ? -1 : line.mid(at + 9).section(' ', 0, 0).toInt();
    }
};

#define START_CONSOLE(fixture, serial)                                                             \
    QVERIFY2((fixture).start(serial), qPrintable((fixture).module.error()))

} // namespace

class CommandConsoleTest : public QObject {
    Q_OBJECT
  private slots:
    void countersFollowInjectedFaults_data();
    void countersFollowInjectedFaults();
    void roundTripFigures();
    void changingInstructionsAskFirst();
    void stopEndsARepeatBetweenCommands();
    void closedModuleEndsTheRun();
    void rawFramesGoOutAsTyped();
    void dialogAnswersWhileAnExchangeWaits();
};

void CommandConsoleTest::countersFollowInjectedFaults_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("passed");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("timedOut");
    // Ten TemplateNum commands; the fault acts on the commands it names.
    QTest::newRow("usb clean") << false << "" << 10 << 0 << 0;
    QTest::newRow("usb fail twice") << false << "fail 1D 11 2" << 8 << 2 << 0;
    QTest::newRow("usb third answer lost") << false << "arm 3 lost" << 9 << 0 << 1;
    QTest::newRow("usb wrong identifier") << false << "arm 4 identifier" << 9 << 1 << 0;
    QTest::newRow("usb answer code 1") << false << "arm 2 fail 1" << 9 << 1 << 0;
    QTest::newRow("serial clean") << true << "" << 10 << 0 << 0;
    QTest::newRow("serial bad checksum") << true << "arm 5 checksum" << 9 << 0 << 1;
    QTest::newRow("serial noise first") << true << "arm 1 noise" << 10 << 0 << 0;
    QTest::newRow("serial lost") << true << "arm 6 lost" << 9 << 0 << 1;
    QTest::newRow("serial fail") << true << "fail 1D 1 3" << 7 << 3 << 0;
}

void CommandConsoleTest::countersFollowInjectedFaults() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    QFETCH(QString, fault);
    QFETCH(int, passed);
    QFETCH(int, failed);
    QFETCH(int, timedOut);
    ConsoleFixture f;
    START_CONSOLE(f, serial);
    f.choose(0x1D);
    f.options(10, 0, kShortLimitMs);
    if (!fault.isEmpty())
        QVERIFY(f.module.control(fault).startsWith("ok"));
    const int before = f.moduleCommands();
    QVERIFY(f.runToEnd());
    const auto &stats = f.console->stats();
    QCOMPARE(stats.sent(), 10);
    QCOMPARE(stats.passed(), passed);
    QCOMPARE(stats.failed(), failed);
    QCOMPARE(stats.timedOut(), timedOut);
    // Every command reached the module, a lost answer included.
    QCOMPARE(f.moduleCommands() - before, 10);
    QVERIFY(
        f.console->findChild<QLabel *>("consoleCounters")
            ->text()
            .contains(
                QString("Pass %1   Fail %2   Timeout %3").arg(passed).arg(failed).arg(timedOut)));
}

void CommandConsoleTest::roundTripFigures() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, false);
    f.choose(0x1D);
    f.options(20, 0, kShortLimitMs);
    QVERIFY(f.module.control("arm 7 lost").startsWith("ok"));
    QVERIFY(f.runToEnd());
    const auto &s = f.console->stats();
    QCOMPARE(s.timedOut(), 1);
    // The figures order as a distribution does, over the 19 answers that came.
    QVERIFY(s.minimum() > 0);
    QVERIFY(s.minimum() <= s.median());
    QVERIFY(s.median() <= s.percentile95());
    QVERIFY(s.percentile95() <= s.maximum());
    // The timeout's wait is no round trip: the maximum stays below the time limit.
    QVERIFY(s.maximum() < kShortLimitMs);
    int counted = 0;
    for (int n : s.Histogram(20))
        counted += n;
    QCOMPARE(counted, 19);
    const QString log = f.console->findChild<QPlainTextEdit *>("consoleLog")->toPlainText();
    QVERIFY2(log.contains("#7  -2  "), qPrintable(log));
    QVERIFY(log.contains("#20  0  "));
}

void CommandConsoleTest::changingInstructionsAskFirst() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, false);
    QVERIFY(f.module.control("auto on").startsWith("ok"));
    QVERIFY(StoreFingerTemplates(*f.ui.dialog, {3}));
    QVERIFY(f.module.control("status").contains("templates=1"));
    const int before = f.moduleCommands();

    // Refused: nothing is sent, the library keeps its template.
    f.ui.questions->yesAnswer = false;
    f.choose(0x0D);
    f.options(1, 0, 2000);
    QVERIFY(!f.console->send());
    QCOMPARE(f.ui.questions->questions.size(), 1);
    QVERIFY(f.ui.questions->questions[0].contains("PSEmpty"));
    QCOMPARE(f.moduleCommands(), before);
    QVERIFY(f.module.control("status").contains("templates=1"));

    // A reading instruction asks nothing.
    f.choose(0x1D);
    QVERIFY(f.runToEnd());
    QCOMPARE(f.ui.questions->questions.size(), 1);

    // Each changing kind asks: registers, password, address, notepad, delete, an unknown code
    // (the burn), and a raw frame that carries one.
    struct Ask {
        int code;
        QString first;
    };
    for (const Ask &ask : {Ask{0x0E, "4"}, Ask{0x12, "00000000"}, Ask{0x15, "FFFFFFFE"},
                           Ask{0x18, "0"}, Ask{0x0C, "3"}}) {
        f.choose(ask.code);
        f.parameter(0, ask.first);
        const int asked = f.ui.questions->questions.size();
        QVERIFY(!f.console->send());
        QCOMPARE(f.ui.questions->questions.size(), asked + 1);
    }
    f.choose(-1);
    f.parameter(0, "0x1A");
    QVERIFY(!f.console->send());
    f.console->findChild<QTabWidget *>("consoleMode")->setCurrentIndex(1);
    f.console->findChild<QLineEdit *>("consoleRawFrame")->setText("EF01FFFFFFFF0100030D0011");
    const int asked = f.ui.questions->questions.size();
    QVERIFY(!f.console->send());
    QCOMPARE(f.ui.questions->questions.size(), asked + 1);
    QCOMPARE(f.moduleCommands(), before + 1); // only the TemplateNum went out
    QVERIFY(f.module.control("status").contains("templates=1"));

    // Confirmed: the library is emptied.
    f.ui.questions->yesAnswer = true;
    f.choose(0x0D);
    QVERIFY(f.runToEnd());
    QCOMPARE(f.console->stats().passed(), 1);
    QVERIFY(f.module.control("status").contains("templates=0"));
}

void CommandConsoleTest::stopEndsARepeatBetweenCommands() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, true);
    f.choose(0x1D);
    f.options(100000, 20, 2000);
    const int before = f.moduleCommands();
    QVERIFY(f.console->send());
    QVERIFY(QTest::qWaitFor([&] { return f.console->stats().sent() >= 3; }, kRunLimitMs));
    f.console->findChild<QPushButton *>("consoleStop")->click();
    QVERIFY(QTest::qWaitFor([&] { return !f.console->running(); }, kRunLimitMs));
    const int sent = f.console->stats().sent();
    QVERIFY(sent < 100000);
    // Every command sent got its answer: the stop came between two of them.
    QCOMPARE(f.console->stats().passed(), sent);
    QCOMPARE(f.moduleCommands() - before, sent);
    QVERIFY(f.status().startsWith(QString("Stopped after %1").arg(sent)));
    // The module is free again for the dialog's own operations.
    Click(*f.ui.dialog, 2018);
    QTRY_VERIFY_WITH_TIMEOUT(!f.ui->session().busy(), kRunLimitMs);
    QVERIFY2(f.ui->InfoSuccess, qPrintable(f.ui->ControlText(1010)));
    QVERIFY(f.console->findChild<QPushButton *>("consoleSend")->isEnabled());
}

void CommandConsoleTest::closedModuleEndsTheRun() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, false);
    f.choose(0x1D);
    f.options(100000, 10, 2000);
    QVERIFY(f.console->send());
    QVERIFY(QTest::qWaitFor([&] { return f.console->stats().sent() >= 2; }, kRunLimitMs));
    Click(*f.ui.dialog, 1057); // Close Device waits for the exchange under way, then closes
    QVERIFY(QTest::qWaitFor([&] { return !f.console->running(); }, kRunLimitMs));
    QCOMPARE(f.ui->box(1036)->count(), 0);
    QCOMPARE(f.status(), QString("The module was closed: stopped."));
    QCOMPARE(f.console->stats().failed(), 0);
    // With nothing selected the console sends nothing.
    QVERIFY(!f.console->send());
    QVERIFY(f.status().startsWith("No module selected"));
}

void CommandConsoleTest::rawFramesGoOutAsTyped() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, true);
    f.options(1, 0, 2000);
    // The typed instruction's frame as it will go out: the checksum filled in.
    f.choose(0x1D);
    QCOMPARE(pb::console::HexText(f.console->previewFrame()),
             QString("EF 01 FF FF FF FF 01 00 03 1D 00 21"));
    f.choose(0x0F);
    QCOMPARE(pb::console::HexText(f.console->previewFrame()),
             QString("EF 01 FF FF FF FF 01 00 03 0F 00 13"));

    f.console->findChild<QTabWidget *>("consoleMode")->setCurrentIndex(1);
    auto *raw = f.console->findChild<QLineEdit *>("consoleRawFrame");
    auto *state = f.console->findChild<QLabel *>("consoleRawState");
    // Length and checksum left at zero: sent as typed, the module answers "bad packet" (1).
    raw->setText("EF 01 FF FF FF FF 01 00 00 1D 00 00");
    QVERIFY(state->text().startsWith("Length or checksum differ"));
    QVERIFY(f.runToEnd());
    QCOMPARE(f.console->stats().failed() + f.console->stats().timedOut(), 1);
    // Filled in: the same frame passes.
    f.console->findChild<QPushButton *>("consoleFillIn")->click();
    QCOMPARE(raw->text(), QString("EF 01 FF FF FF FF 01 00 03 1D 00 21"));
    QCOMPARE(state->text(), QString("Length and checksum are right"));
    QVERIFY(f.runToEnd());
    QCOMPARE(f.console->stats().passed(), 1);
    // Not hex: refused before anything is sent.
    raw->setText("EF 01 ZZ");
    QVERIFY(!f.console->send());
    QCOMPARE(f.status(), QString("The raw frame must be hex bytes."));
}

void CommandConsoleTest::dialogAnswersWhileAnExchangeWaits() {
    REQUIRE_VMODULE();
    ConsoleFixture f;
    START_CONSOLE(f, false);
    f.choose(0x1D);
    f.options(1, 0, 10000);
    QVERIFY(f.module.control("arm 1 hold").startsWith("ok"));
    QVERIFY(f.console->send());
    QVERIFY(QTest::qWaitFor([&] { return f.module.control("status").contains("held=1D"); },
                            kRunLimitMs));
    // The exchange waits on the worker; the dialog's thread runs a timer meanwhile.
    bool handled = false;
    QTimer::singleShot(0, f.ui.dialog.get(), [&] { handled = true; });
    QVERIFY(QTest::qWaitFor([&] { return handled; }, kRunLimitMs));
    QVERIFY(f.console->running());
    QVERIFY(f.module.control("release").startsWith("ok"));
    QVERIFY(QTest::qWaitFor([&] { return !f.console->running(); }, kRunLimitMs));
    QCOMPARE(f.console->stats().passed(), 1);
}

QTEST_MAIN(CommandConsoleTest)
#include "tst_command_console.moc"
