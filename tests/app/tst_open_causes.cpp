// Open Device names why a serial port could not be opened: the failure message keeps its
// words and adds the cause with what to do (a port that does not exist, one another program
// holds), in the dialog's language.
#include "app_fixture.h"

#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

using namespace pbtest;

namespace {

const QString kOpenFail =
    QString::fromUtf8("Open device Fail. ×\r\nPlease check the DevType, Address and Password!");

} // namespace

class OpenCausesTest : public QObject {
    Q_OBJECT
  private slots:
    void aMissingPortIsNamed();
    void aPortAnotherProgramHoldsIsBusy();
};

void OpenCausesTest::aMissingPortIsNamed() {
    Sandbox sandbox;
    const QString missing = sandbox.path("ttyUSB2");
    qputenv("VANTOR_COM3", missing.toUtf8());
    DialogUnderTest ui;
    ui.questions->comAnswers = {2};
    Click(*ui.dialog, 1);
    QCOMPARE(ui->ControlText(1010), kOpenFail); // the info box keeps its words
    const QStringList messages = ui.questions->messageTexts();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(kOpenFail + "\r\nCOM3 does not exist"),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains("(open " + missing + ": No such file or directory)"),
             qPrintable(messages[0]));
    qunsetenv("VANTOR_COM3");
}

void OpenCausesTest::aPortAnotherProgramHoldsIsBusy() {
    Sandbox sandbox;
    int master = -1, slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    const QString tty = QString::fromLocal8Bit(::ttyname(slave));
    // Another program's lock, taken on a descriptor of its own.
    const int holder = ::open(::ttyname(slave), O_RDWR | O_NOCTTY);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    qputenv("VANTOR_COM3", tty.toUtf8());
    DialogUnderTest ui;
    Choose(*ui.dialog, 1056, 0); // Chinese
    ui.questions->comAnswers = {2};
    Click(*ui.dialog, 1);
    const QStringList messages = ui.questions->messageTexts();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QString::fromUtf8("COM3 正被其他程序占用")),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains("Device or resource busy"), qPrintable(messages[0]));
    qunsetenv("VANTOR_COM3");
    for (int fd : {holder, slave, master})
        ::close(fd);
}

QTEST_MAIN(OpenCausesTest)
#include "tst_open_causes.moc"
