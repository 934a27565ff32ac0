// The frame monitor as an analyser, against virtual modules through the real library and its
// trace: every field and byte of a frame on serial, USB and UDisk, the bulk transfers and UDisk
// transfer commands as rows, noise, wrong checksums, timeouts and abandoned streams as coloured
// rows, the filters and find, a language switch that keeps pause and filters, and trace files
// saved and opened again with the same rows.
#include "app_fixture.h"

#include "monitor/frame_monitor_window.h"
#include "operations/capture_steps.h"
#include "trace/monitor_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <VantorAPIEx.h>
#include <memory>

using namespace pbtest;

namespace {

constexpr unsigned kAnyAddress = 0xFFFFFFFF;
constexpr int kBaud57600 = 6;
constexpr int kPacket128 = 2;

QStringList Rows(const pb::FrameMonitorWindow &monitor) {
    return monitor.shownText().split('\n', Qt::SkipEmptyParts);
}

// A cell of a shown row: 0 time, 1 link, 2 direction, 3 address, 4 frame, 5 details, 6 since
// the line before, 7 round trip or rate.
QString Cell(const QString &row, int column) {
    return row.split('\t').value(column);
}

// The first row at or after from whose frame cell starts with frame, or -1.
int Find(const QStringList &rows, const QString &frame, int from = 0) {
    for (int i = from; i < rows.size(); ++i)
        if (Cell(rows[i], 4).startsWith(frame))
            return i;
    return -1;
}

using Kind = pb::trace::MonitorEntry::Kind;

pb::trace::MonitorEntry Entry(Kind kind) {
    pb::trace::MonitorEntry entry;
    entry.kind = kind;
    return entry;
}

// A module on one link, the test process's trace going to a file of the sandbox.
struct TracedModule {
    Sandbox sandbox;
    VirtualModule module;
    DeviceHandle handle = nullptr;
    QString trace;

    bool start(const QString &link) {
        QStringList arguments;
        if (link == "serial")
            arguments = {"--serial", sandbox.path("m/tty")};
        else
            arguments = {"--" + link, sandbox.path("m/" + link + ".sock")};
        if (!module.start(sandbox.path("m"), arguments))
            return false;
        trace = sandbox.path("frames.trace");
        qputenv("VANTOR_TRACE", QFile::encodeName(trace));
        if (link == "serial")
            qputenv("VANTOR_COM1", QFile::encodeName(sandbox.path("m/tty")));
        else
            qputenv(link == "usb" ? "VANTOR_VIRTUAL_USB" : "VANTOR_VIRTUAL_UDISK",
                    QFile::encodeName(sandbox.path("m/" + link + ".sock")));
        const int type = link == "serial" ? PS_DEVICE_SERIAL
                         : link == "usb"  ? PS_DEVICE_USB
                                          : PS_DEVICE_UDISK;
        return PSOpenDeviceEx(&handle, type, 1, kBaud57600, kPacket128, 0) == 0;
    }
    ~TracedModule() {
        if (handle != nullptr)
            PSCloseDeviceEx(handle);
        for (const char *name :
             {"VANTOR_TRACE", "VANTOR_COM1", "VANTOR_VIRTUAL_USB", "VANTOR_VIRTUAL_UDISK"})
            qunsetenv(name);
    }
    std::unique_ptr<pb::FrameMonitorWindow> monitor(ScriptedQuestions &questions) const {
        auto window = std::make_unique<pb::FrameMonitorWindow>(
            questions, [](int code) { return pb::ResultText(code); }, trace, 0);
        window->refresh();
        return window;
    }
};

} // namespace

class FrameAnalyserTest : public QObject {
    Q_OBJECT
  private slots:
    void fieldsAndBytesOfEachLink_data();
    void fieldsAndBytesOfEachLink();
    void faultsAsColouredRows();
    void timeoutOnUsb();
    void filtersAndFind();
    void languageSwitchKeepsPauseAndFilters();
    void savedTraceOpensWithTheSameRows();
};

void FrameAnalyserTest::fieldsAndBytesOfEachLink_data() {
    QTest::addColumn<QString>("link");
    // The row that carries the command's frame on the link, and its text.
    QTest::addColumn<QString>("transfer");
    QTest::newRow("serial") << "serial" << QString();
    QTest::newRow("usb") << "usb"
                         << "bulk out";
    QTest::newRow("udisk") << "udisk"
                           << "SCSI EFh write";
}

void FrameAnalyserTest::fieldsAndBytesOfEachLink() {
    REQUIRE_VMODULE();
    QFETCH(QString, link);
    QFETCH(QString, transfer);
    TracedModule traced;
    QVERIFY2(traced.start(link), qPrintable(traced.module.error()));
    int count = -1;
    QCOMPARE(PSTemplateNum(traced.handle, kAnyAddress, &count), 0);
    ScriptedQuestions questions;
    auto monitor = traced.monitor(questions);
    const QStringList rows = Rows(*monitor);
    const int command = Find(rows, "PSTemplateNum (1Dh)");
    QVERIFY2(command >= 0, qPrintable(rows.join('\n')));
    QCOMPARE(Cell(rows[command], 1), link);

    // Every field of the command frame, its checksum marked good, and its bytes.
    monitor->selectRow(command);
    const QStringList fields = monitor->detailsText().split('\n');
    for (const char *field :
         {"Start code\tEF 01", "Address\tFFFFFFFF", "Packet identifier\t01h (command)", "Length\t3",
          "Payload\t1D", "Checksum\t0021 ✓ good", "Instruction\t1Dh PSTemplateNum"})
        QVERIFY2(fields.contains(QString::fromUtf8(field)), qPrintable(fields.join('\n')));
    QVERIFY2(fields.join('\n').contains("Confirmation code\t00h"), qPrintable(fields.join('\n')));
    const QString dump = monitor->bytesText();
    QVERIFY2(dump.startsWith("0000  EF 01 FF FF FF FF 01 00  03 1D 00 21 "), qPrintable(dump));
    QVERIFY2(dump.endsWith("...........!"), qPrintable(dump));

    // The answer: identifier 07, its round trip on both rows.
    const int answer = Find(rows, "answer 00h", command);
    QVERIFY(answer > command);
    monitor->selectRow(answer);
    QVERIFY(monitor->detailsText().contains("Packet identifier\t07h (answer)"));
    QVERIFY(monitor->detailsText().contains(QString::fromUtf8("✓ good")));
    QVERIFY(!Cell(rows[answer], 7).isEmpty());
    QCOMPARE(Cell(rows[command], 7), Cell(rows[answer], 7));
    QVERIFY(!Cell(rows[answer], 6).isEmpty()); // the time since the line before

    if (transfer.isEmpty()) {
        QCOMPARE(answer, command + 1); // nothing between them on a serial line
        return;
    }
    // USB and UDisk: the transfer that carried the command, 12 bytes, as a row of its own.
    const int carried = Find(rows, transfer, command);
    QVERIFY2(carried == command + 1, qPrintable(rows.join('\n')));
    QCOMPARE(Cell(rows[carried], 5), QString("12 bytes"));
    monitor->selectRow(carried);
    const QString steps = monitor->detailsText();
    QVERIFY2(steps.contains("Attempt 1\tasked 12 bytes, moved 12 bytes, ok"), qPrintable(steps));
    if (link == "usb")
        QVERIFY2(steps.contains("Control step\tflag 0, length 12, ok"), qPrintable(steps));
    else
        QVERIFY2(steps.contains("SCSI command\tEF 01 00 00 00 0C 00 00 00 00"), qPrintable(steps));
    QVERIFY(monitor->bytesText().contains("EF 01 FF FF FF FF 01 00  03 1D 00 21"));
    // The answer came in a read of its own, before the answer's row.
    const QString read = link == "usb" ? "bulk in" : "SCSI EFh read";
    const int in = Find(rows, read, carried);
    QVERIFY2(in > carried && in < answer, qPrintable(rows.join('\n')));
    QCOMPARE(Cell(rows[in], 2), QString("module → PC"));
}

void FrameAnalyserTest::faultsAsColouredRows() {
    REQUIRE_VMODULE();
    TracedModule traced;
    QVERIFY2(traced.start("serial"), qPrintable(traced.module.error()));
    int count = -1;
    // Noise before the answer: the command still succeeds, the noise is a row of its own.
    QVERIFY(traced.module.control("fault noise").startsWith("ok"));
    QCOMPARE(PSTemplateNum(traced.handle, kAnyAddress, &count), 0);
    // A wrong checksum on the answer.
    QVERIFY(traced.module.control("fault checksum").startsWith("ok"));
    QVERIFY(PSTemplateNum(traced.handle, kAnyAddress, &count) != 0);
    // No answer at all: the password check waits its second and gives up.
    QVERIFY(traced.module.control("arm 1 lost").startsWith("ok"));
    const unsigned char password[4] = {0, 0, 0, 0};
    QVERIFY(PSVfyPwd(traced.handle, kAnyAddress, password) != 0);
    // An upload that stops after two packets.
    QVERIFY(traced.module.control("place 1").startsWith("ok"));
    QCOMPARE(PSGetImage(traced.handle, kAnyAddress), 0);
    QVERIFY(traced.module.control("fault stall 2").startsWith("ok"));
    static unsigned char image[73728];
    int length = 0;
    QVERIFY(PSUpImage(traced.handle, kAnyAddress, image, &length) != 0);

    ScriptedQuestions questions;
    auto monitor = traced.monitor(questions);
    const QStringList rows = Rows(*monitor);
    auto *table = monitor->findChild<QTableWidget *>("frames");
    auto colour = [&](int row) { return table->item(row, 0)->background().color(); };

    const int noise = Find(rows, "noise");
    QVERIFY2(noise >= 0, qPrintable(rows.join('\n')));
    QVERIFY2(Cell(rows[noise], 5).startsWith("6 bytes before a start code"),
             qPrintable(rows[noise]));
    QVERIFY(Find(rows, "answer 00h", noise) == noise + 1);
    QCOMPARE(colour(noise), pb::FrameMonitorWindow::RowColour(Entry(Kind::Noise)));

    // The answer with the wrong checksum: marked bad with the sum it should have.
    const int second = Find(rows, "PSTemplateNum (1Dh)", noise + 1);
    const int bad = Find(rows, "answer", second);
    QVERIFY2(bad == second + 1, qPrintable(rows.join('\n')));
    monitor->selectRow(bad);
    QVERIFY2(monitor->detailsText().contains(QString::fromUtf8("✗ bad (expected ")),
             qPrintable(monitor->detailsText()));
    const QColor wrong = colour(bad);
    QVERIFY(wrong.isValid() && wrong != QColor(Qt::black));

    // The timeout: a row where there was none, and the command marked "no answer".
    const int check = Find(rows, "PSVfyPwd (13h)", bad);
    QVERIFY(check > bad);
    QCOMPARE(Cell(rows[check], 7), QString("no answer"));
    QCOMPARE(Cell(rows[check + 1], 4), QString("timeout"));
    QVERIFY2(Cell(rows[check + 1], 5).startsWith("no answer (limit 1000 ms)"),
             qPrintable(rows[check + 1]));
    QCOMPARE(colour(check + 1), pb::FrameMonitorWindow::RowColour(Entry(Kind::Timeout)));
    QVERIFY(colour(check + 1) != wrong);

    // The stalled upload: two packets, abandoned, then the timeout that ended it.
    const int upload = Find(rows, "PSUpImage (0Ah)", check);
    const int data = Find(rows, "data, 2 packets", upload);
    QVERIFY2(upload > check && data > upload, qPrintable(rows.join('\n')));
    QCOMPARE(Cell(rows[data], 5), QString("256 bytes, abandoned"));
    QCOMPARE(Cell(rows[data + 1], 4), QString("timeout"));
    monitor->selectRow(data);
    QVERIFY(monitor->detailsText().contains("Ended\tabandoned before its last packet"));
    QVERIFY(monitor->detailsText().contains("  Packet identifier\t02h (data)"));
}

void FrameAnalyserTest::timeoutOnUsb() {
    REQUIRE_VMODULE();
    TracedModule traced;
    QVERIFY2(traced.start("usb"), qPrintable(traced.module.error()));
    QVERIFY(traced.module.control("arm 1 lost").startsWith("ok"));
    int count = -1;
    QVERIFY(PSTemplateNum(traced.handle, kAnyAddress, &count) != 0);
    ScriptedQuestions questions;
    auto monitor = traced.monitor(questions);
    const QStringList rows = Rows(*monitor);
    const int command = Find(rows, "PSTemplateNum (1Dh)");
    QVERIFY2(command >= 0, qPrintable(rows.join('\n')));
    QCOMPARE(Cell(rows[command], 7), QString("no answer"));
    const int timeout = Find(rows, "timeout", command);
    QVERIFY2(timeout > command, qPrintable(rows.join('\n')));
    QCOMPARE(Find(rows, "answer", command), -1);
    // The read that found nothing, taken again and again: one row, retried and failed.
    const int read = Find(rows, "bulk in", command);
    QVERIFY2(read > command && read < timeout, qPrintable(rows.join('\n')));
    QVERIFY2(Cell(rows[read], 5).endsWith("12 attempts, failed"), qPrintable(rows[read]));
}

void FrameAnalyserTest::filtersAndFind() {
    REQUIRE_VMODULE();
    TracedModule traced;
    QVERIFY2(traced.start("usb"), qPrintable(traced.module.error()));
    int count = -1;
    QCOMPARE(PSTemplateNum(traced.handle, kAnyAddress, &count), 0);
    QVERIFY(traced.module.control("fail 1D 1").startsWith("ok"));
    QVERIFY(PSTemplateNum(traced.handle, kAnyAddress, &count) != 0);
    ScriptedQuestions questions;
    auto monitor = traced.monitor(questions);
    const QStringList all = Rows(*monitor);
    auto choose = [&](const char *name, const QVariant &data) {
        auto *box = monitor->findChild<QComboBox *>(name);
        const int index = box->findData(data);
        QVERIFY2(index >= 0, name);
        box->setCurrentIndex(index);
    };

    // Direction: only what the PC sent.
    choose("directions", 1);
    QStringList rows = Rows(*monitor);
    QVERIFY(!rows.isEmpty() && rows.size() < all.size());
    for (const QString &row : rows)
        QCOMPARE(Cell(row, 2), QString("PC → module"));
    choose("directions", 0);
    QCOMPARE(Rows(*monitor), all);

    // Instruction: the commands of 1Dh and what followed them (answers), nothing else.
    choose("instructions", 0x1D);
    rows = Rows(*monitor);
    QVERIFY(Find(rows, "PSVfyPwd") < 0 && Find(rows, "PSTemplateNum (1Dh)") >= 0);
    QVERIFY(Find(rows, "answer 01h") >= 0);
    choose("instructions", -1);

    // Confirmation code 01h: the refused command and its answer.
    choose("codes", 0x01);
    rows = Rows(*monitor);
    QCOMPARE(rows.size(), 2);
    QVERIFY(Cell(rows[0], 4).startsWith("PSTemplateNum"));
    QVERIFY(Cell(rows[1], 4).startsWith("answer 01h"));
    choose("codes", -1);

    // Without the transfer rows; then the link filter for another link shows nothing.
    monitor->findChild<QCheckBox *>("transfers")->setChecked(false);
    rows = Rows(*monitor);
    QVERIFY(Find(rows, "bulk") < 0 && Find(rows, "control") < 0 && !rows.isEmpty());
    monitor->findChild<QCheckBox *>("transfers")->setChecked(true);
    choose("links", "serial");
    QVERIFY(Rows(*monitor).isEmpty());
    choose("links", "usb");
    QCOMPARE(Rows(*monitor), all);

    // Time: from the second command's time on, only it and what came after.
    const int second = Find(all, "PSTemplateNum (1Dh)", Find(all, "PSTemplateNum (1Dh)") + 1);
    auto *from = monitor->findChild<QLineEdit *>("from");
    from->setText(Cell(all[second], 0));
    emit from->editingFinished();
    QCOMPARE(Rows(*monitor), all.mid(second));
    from->clear();
    emit from->editingFinished();
    QCOMPARE(Rows(*monitor), all);

    // Find: the next row with the text, round to the first again.
    QVERIFY(monitor->findNext("PSTemplateNum"));
    auto *table = monitor->findChild<QTableWidget *>("frames");
    const int first = table->currentRow();
    QVERIFY(Cell(all[first], 4).startsWith("PSTemplateNum"));
    QVERIFY(monitor->findNext("PSTemplateNum"));
    QCOMPARE(table->currentRow(), second);
    QVERIFY(monitor->findNext("PSTemplateNum"));
    QCOMPARE(table->currentRow(), first);
    QVERIFY(!monitor->findNext("no such text"));
}

void FrameAnalyserTest::languageSwitchKeepsPauseAndFilters() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule usb;
    QVERIFY2(usb.start(sandbox.path("usb"), {"--usb", sandbox.path("usb/usb.sock")}),
             qPrintable(usb.error()));
    QVERIFY(usb.control("auto on").startsWith("ok"));
    qputenv("VANTOR_TRACE", QFile::encodeName(sandbox.path("frames.trace")));
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("usb/usb.sock").toUtf8());
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QCOMPARE(ui->box(1036)->count(), 1);
    QTest::keyClick(ui.dialog.get(), Qt::Key_M, Qt::ControlModifier);
    auto *monitor = ui->findChild<pb::FrameMonitorWindow *>("frameMonitor");
    QVERIFY(monitor != nullptr);
    monitor->refresh();
    auto *directions = monitor->findChild<QComboBox *>("directions");
    directions->setCurrentIndex(directions->findData(2));
    const QStringList received = Rows(*monitor);
    QVERIFY(!received.isEmpty());
    // A selected row stays selected, its fields shown, in the other language too.
    const int answer = Find(received, "answer 00h");
    QVERIFY(answer >= 0);
    monitor->selectRow(answer);
    const QString fields = monitor->detailsText();
    QVERIFY2(fields.contains("Start code\tEF 01"), qPrintable(fields));
    monitor->findChild<QPushButton *>("pause")->click();
    QVERIFY(monitor->paused());

    Choose(*ui.dialog, 1056, 0); // Chinese
    QCOMPARE(ui->findChild<pb::FrameMonitorWindow *>("frameMonitor"), monitor);
    QVERIFY(monitor->paused());
    QCOMPARE(directions->currentData().toInt(), 2);
    QCOMPARE(monitor->findChild<QPushButton *>("pause")->text(), QString::fromUtf8("继续"));
    auto *table = monitor->findChild<QTableWidget *>("frames");
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString::fromUtf8("时间"));
    QCOMPARE(table->currentRow(), answer);
    QVERIFY2(monitor->detailsText().contains(QString::fromUtf8("起始码\tEF 01")),
             qPrintable(monitor->detailsText()));
    const QStringList chinese = Rows(*monitor);
    QCOMPARE(chinese.size(), received.size());
    for (const QString &row : chinese)
        QCOMPARE(Cell(row, 2), QString::fromUtf8("模块 → PC"));
    // Paused still: what the module does now waits.
    Click(*ui.dialog, 2002); // a capture
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
    monitor->refresh();
    QCOMPARE(Rows(*monitor).size(), received.size());

    Choose(*ui.dialog, 1056, 1); // English again
    QCOMPARE(Rows(*monitor), received);
    monitor->findChild<QPushButton *>("pause")->click();
    monitor->refresh();
    QVERIFY(Rows(*monitor).size() > received.size());
    qunsetenv("VANTOR_TRACE");
    qunsetenv("VANTOR_VIRTUAL_USB");
}

void FrameAnalyserTest::savedTraceOpensWithTheSameRows() {
    REQUIRE_VMODULE();
    TracedModule traced;
    QVERIFY2(traced.start("serial"), qPrintable(traced.module.error()));
    int count = -1;
    QCOMPARE(PSTemplateNum(traced.handle, kAnyAddress, &count), 0);
    QVERIFY(traced.module.control("fault noise").startsWith("ok"));
    QCOMPARE(PSTemplateNum(traced.handle, kAnyAddress, &count), 0);
    QVERIFY(traced.module.control("place 1").startsWith("ok"));
    QCOMPARE(PSGetImage(traced.handle, kAnyAddress), 0);
    QCOMPARE(PSGenChar(traced.handle, kAnyAddress, 1), 0);
    static unsigned char features[2048];
    int length = 0;
    QCOMPARE(PSUpChar(traced.handle, kAnyAddress, 1, features, &length), 0);
    // The password check's bytes are masked in the trace and stay masked in the file.
    const unsigned char password[4] = {0x71, 0x9E, 0x3C, 0x5A}; // the module's factory password
    QCOMPARE(PSVfyPwd(traced.handle, kAnyAddress, password), 0);

    ScriptedQuestions questions;
    auto monitor = traced.monitor(questions);
    const QString shown = monitor->shownText();
    QVERIFY(shown.contains("\tnoise\t") && shown.contains("data, ") &&
            shown.contains("** ** ** **") && !shown.contains("71 9E 3C 5A"));
    // The template came in 4 packets of 128 bytes; its row gives the line's data rate.
    const QStringList rows = Rows(*monitor);
    const int data = Find(rows, "data, 4 packets");
    QVERIFY2(data >= 0, qPrintable(shown));
    QCOMPARE(Cell(rows[data], 5), QString("512 bytes"));
    QVERIFY2(Cell(rows[data], 7).endsWith(" kB/s"), qPrintable(rows[data]));

    // Save and Open buttons: a pcapng file, opened in a window of its own with the same rows.
    const QString file = traced.sandbox.path("bench.pcapng");
    questions.paths = {file, file};
    monitor->findChild<QPushButton *>("save")->click();
    QVERIFY(questions.messages.empty());
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.read(4), QByteArray("\x0A\x0D\x0D\x0A", 4));
    saved.close();
    monitor->findChild<QPushButton *>("load")->click();
    auto *loaded = monitor->findChild<pb::FrameMonitorWindow *>("loadedTrace");
    QVERIFY2(loaded != nullptr, qPrintable(questions.messageTexts().join('\n')));
    QCOMPARE(loaded->shownText(), shown);
    QVERIFY(loaded->windowTitle().endsWith("bench.pcapng"));

    // The library's own text trace opens the same way.
    std::unique_ptr<pb::FrameMonitorWindow> fromText(monitor->openTrace(traced.trace));
    QVERIFY(fromText != nullptr);
    QCOMPARE(fromText->shownText(), shown);

    // Filtered, only the shown rows are saved.
    auto *instructions = monitor->findChild<QComboBox *>("instructions");
    instructions->setCurrentIndex(instructions->findData(0x08));
    const QString upChar = monitor->shownText();
    QVERIFY(monitor->saveTrace(traced.sandbox.path("upchar.pcapng")));
    std::unique_ptr<pb::FrameMonitorWindow> filtered(
        monitor->openTrace(traced.sandbox.path("upchar.pcapng")));
    QVERIFY(filtered != nullptr);
    // The same rows but for the time since the line before, which counts the lines left out.
    const QStringList a = upChar.split('\n'), b = filtered->shownText().split('\n');
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        QStringList left = a[i].split('\t'), right = b[i].split('\t');
        if (left.size() > 6)
            left.removeAt(6), right.removeAt(6);
        QCOMPARE(right, left);
    }
}

QTEST_MAIN(FrameAnalyserTest)
#include "tst_frame_analyser.moc"
