// The frame monitor lists the frames of the opened modules from the library's trace: commands by
// name with their parameters, answers with their texts, data packets folded per transfer, the
// password masked; it pauses, filters by module, copies and saves what it shows.
#include "app_fixture.h"

#include "monitor/frame_monitor_window.h"
#include "shell/program_state.h"
#include "trace/frame_trace.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;

namespace {

QStringList Rows(pb::FrameMonitorWindow &monitor) {
    return monitor.shownText().split('\n', Qt::SkipEmptyParts);
}

// The row cells after the time: link, direction, address, frame, details (the timing columns
// after them are left out).
QStringList Cells(const QString &row) {
    return row.split('\t').mid(1, 5);
}

// The index of the first row at or after from whose frame cell starts with frame, or -1.
int Find(const QStringList &rows, const QString &frame, int from = 0) {
    for (int i = from; i < rows.size(); ++i)
        if (Cells(rows[i]).value(3).startsWith(frame))
            return i;
    return -1;
}

} // namespace

class FrameMonitorTest : public QObject {
    Q_OBJECT
  private slots:
    void parsesTraceLines_data();
    void parsesTraceLines();
    void listsTheFramesOfACapture();
};

void FrameMonitorTest::parsesTraceLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("frame");
    QTest::newRow("command") << "12:00:01.250 > serial EF 01 FF FF FF FF 01 00 03 01 00 05" << true;
    QTest::newRow("masked password")
        << "12:00:01.250 > usb EF 01 FF FF FF FF 01 00 07 13 ** ** ** ** ** **" << true;
    QTest::newRow("no direction") << "12:00:01.250 serial EF 01" << false;
    QTest::newRow("unknown link") << "12:00:01.250 > pipe EF 01" << false;
    QTest::newRow("not hex") << "12:00:01.250 > usb EF 0G" << false;
    QTest::newRow("no bytes") << "12:00:01.250 < usb" << false;
    QTest::newRow("bad time") << "noon > usb EF 01" << false;
}

void FrameMonitorTest::parsesTraceLines() {
    QFETCH(QString, line);
    QFETCH(bool, frame);
    const auto parsed = pb::trace::ParseLine(line.toStdString());
    QCOMPARE(parsed.has_value(), frame);
    if (frame)
        QCOMPARE(pb::trace::HexBytes(parsed->bytes),
                 line.section(' ', 3).toStdString()); // every byte kept, masks as "**"
}

void FrameMonitorTest::listsTheFramesOfACapture() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule serial;
    VirtualModule usb;
    QVERIFY2(serial.start(sandbox.path("com"), {"--serial", sandbox.path("com/tty")}),
             qPrintable(serial.error()));
    QVERIFY2(usb.start(sandbox.path("usb"), {"--usb", sandbox.path("usb/usb.sock")}),
             qPrintable(usb.error()));
    QVERIFY(serial.control("auto on").startsWith("ok"));
    const QString trace = sandbox.path("frames.trace");
    qputenv("VANTOR_TRACE", QFile::encodeName(trace));
    qputenv("VANTOR_COM1", sandbox.path("com/tty").toUtf8());
    DialogUnderTest ui;
    // Ctrl+M opens the monitor.
    QTest::keyClick(ui.dialog.get(), Qt::Key_M, Qt::ControlModifier);
    auto *monitor = ui->findChild<pb::FrameMonitorWindow *>("frameMonitor");
    QVERIFY(monitor != nullptr);
    QVERIFY(monitor->isVisible());

    // The serial module by Open Device, then a capture on it.
    ui.questions->comAnswers = {0};
    Click(*ui.dialog, 1);
    QCOMPARE(ui->box(1036)->count(), 1);
    Click(*ui.dialog, 2002);
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
    QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
             qPrintable(ui->ControlText(1010)));
    monitor->refresh();
    QStringList rows = Rows(*monitor);

    // The password check of the open: sent with its password masked, answered 00h.
    const int check = Find(rows, "PSVfyPwd (13h)");
    QVERIFY2(check >= 0, qPrintable(rows.join('\n')));
    QCOMPARE(Cells(rows[check]),
             QStringList({"serial", "PC → module", "FFFFFFFF", "PSVfyPwd (13h)", "** ** ** **"}));
    QVERIFY(Cells(rows[check + 1]).value(3).startsWith("answer 00h"));

    // The capture in order: PSGetImage until a finger is there, PSUpImage, its answer, the
    // image as one line of 288 packets of 128 bytes.
    const int capture = Find(rows, "PSGetImage (01h)", check);
    QVERIFY(capture > check);
    const int upload = Find(rows, "PSUpImage (0Ah)", capture);
    QVERIFY2(upload > capture, qPrintable(rows.join('\n')));
    QCOMPARE(Cells(rows[upload + 1]).value(1), QString("module → PC"));
    QVERIFY(Cells(rows[upload + 1]).value(3).startsWith("answer 00h"));
    QCOMPARE(Cells(rows[upload + 2]).mid(1),
             QStringList({"module → PC", "FFFFFFFF", "data, 288 packets", "36864 bytes"}));
    // The answer to the last PSGetImage before the upload is success, with its text.
    QVERIFY(Cells(rows[upload - 1]).value(3).startsWith("answer 00h"));
    QVERIFY(!Cells(rows[upload - 1]).value(4).isEmpty());
    // The password bytes appear nowhere.
    QVERIFY(!monitor->shownText().contains("71 9E 3C 5A"));

    // Paused, new frames wait; resumed, they are listed.
    auto *pause = monitor->findChild<QPushButton *>("pause");
    pause->click();
    qunsetenv("VANTOR_COM1");
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("usb/usb.sock").toUtf8());
    ui->box(1040)->setCurrentIndex(0); // Open Device starts from USB again
    ui.questions->comAnswers = {};
    Click(*ui.dialog, 1);
    QCOMPARE(ui->box(1036)->count(), 2);
    monitor->refresh();
    QCOMPARE(Rows(*monitor), rows);
    pause->click();
    monitor->refresh();
    rows = Rows(*monitor);
    QVERIFY(rows.join('\n').contains("\tusb\t"));

    // Filtered to the USB module: only its rows.
    auto *modules = monitor->findChild<QComboBox *>("modules");
    const int usbEntry = modules->findData("usb FFFFFFFF");
    QVERIFY2(usbEntry > 0, qPrintable(QString::number(modules->count())));
    modules->setCurrentIndex(usbEntry);
    const QStringList usbRows = Rows(*monitor);
    QVERIFY(!usbRows.isEmpty());
    for (const QString &row : usbRows)
        QCOMPARE(Cells(row).value(0), QString("usb"));
    QVERIFY(usbRows.size() < rows.size());

    // Copy and Save carry what is shown.
    monitor->findChild<QPushButton *>("copy")->click();
    QCOMPARE(QApplication::clipboard()->text(), monitor->shownText());
    ui.questions->paths = {sandbox.path("frames.txt")};
    monitor->findChild<QPushButton *>("save")->click();
    QFile saved(sandbox.path("frames.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), monitor->shownText());
    qunsetenv("VANTOR_TRACE");
}

QTEST_MAIN(FrameMonitorTest)
#include "tst_frame_monitor.moc"
