// Cancel during a capture's upload on a paced 9600 line ends the transfer at its next packet:
// the worker ends with at most the packet under way taken, no success is shown, and the next
// command (Random) gets its answer. Packets are counted in the frame trace, never timed.
#include "app_fixture.h"

#include "shell/program_state.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

namespace {

constexpr int kIdOffset = 6; // frame bytes before the packet identifier
constexpr int kPacketsBeforeCancel = 4;
constexpr int kImagePackets = 288;

// Data packets (02, 08) the program received, from the frame trace.
int ReceivedDataPackets(const QString &trace) {
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() > 3 + kIdOffset && words[1] == "<" &&
            (words[3 + kIdOffset] == "02" || words[3 + kIdOffset] == "08"))
            ++count;
    }
    return count;
}

} // namespace

class TransferCancelTest : public QObject {
    Q_OBJECT
  private slots:
    void cancelEndsACaptureUploadAtTheNextPacket();
};

void TransferCancelTest::cancelEndsACaptureUploadAtTheNextPacket() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    QVERIFY2(module.start(sandbox.path("vm"),
                          {"--serial", sandbox.path("vm/com"), "--baud", "1", "--realtime"}),
             qPrintable(module.error()));
    QVERIFY(module.control("auto on").startsWith("ok"));
    qputenv("VANTOR_COM1", sandbox.path("vm/com").toUtf8());
    const QString trace = sandbox.path("frames.trace");
    qputenv("VANTOR_TRACE", QFile::encodeName(trace));
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    ui.questions->comAnswers = {0};
    Click(*ui.dialog, 1);
    QCOMPARE(ui->box(1036)->count(), 1);

    Click(*ui.dialog, 2002); // Capture: the image then comes in 288 packets at 9600
    QTRY_VERIFY_WITH_TIMEOUT(ReceivedDataPackets(trace) >= kPacketsBeforeCancel, 30000);
    Click(*ui.dialog, 2001);
    const int atCancel = ReceivedDataPackets(trace);
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
    QVERIFY2(
        ReceivedDataPackets(trace) - atCancel <= 1,
        qPrintable(
            QString("%1 packets after the cancel").arg(ReceivedDataPackets(trace) - atCancel)));
    QVERIFY(ReceivedDataPackets(trace) < kImagePackets);
    QVERIFY2(!ui->ControlText(1010).startsWith("Capture Success!"),
             qPrintable(ui->ControlText(1010)));

    Click(*ui.dialog, 2016); // Random, on the same line right after
    const QRegularExpression random("^The random data is: [0-9A-F]{8}$");
    QVERIFY2(random.match(ui->ControlText(1010)).hasMatch(), qPrintable(ui->ControlText(1010)));
    qunsetenv("VANTOR_TRACE");
}

QTEST_MAIN(TransferCancelTest)
#include "tst_transfer_cancel.moc"
