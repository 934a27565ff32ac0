// Trace files as the frame monitor opens them: every kind of file that is not a whole trace (a
// missing one, a folder, a FIFO without a writer, /dev/zero and a link to it, one past the size
// limit, a torn or foreign pcapng, bytes that are no trace) gives its own clear message and no
// window, at once; and the live trace is read on across the library's rotation.
#include "app_fixture.h"

#include "monitor/frame_monitor_window.h"
#include "monitor/trace_reader.h"
#include "trace/trace_file.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace pbtest;

namespace {

const char *const kLines[] = {
    "12:00:01.000000 > serial EF 01 FF FF FF FF 01 00 03 1D 00 21",
    "12:00:01.002000 < serial EF 01 FF FF FF FF 07 00 05 00 00 03 00 0F",
    "12:00:02.000000 > usb control 0 12 ok",
    "12:00:02.000100 > usb bulk 12 12 ok 1 EF 01 FF FF FF FF 01 00 03 1D 00 21",
};

bool Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray TextTrace(int from, int to) {
    QByteArray text;
    for (int i = from; i < to; ++i)
        text += QByteArray(kLines[i]) + '\n';
    return text;
}

std::vector<pb::trace::TracedFrame> Parsed(int from, int to) {
    std::vector<pb::trace::TracedFrame> lines;
    for (int i = from; i < to; ++i)
        lines.push_back(*pb::trace::ParseLine(kLines[i]));
    return lines;
}

} // namespace

class TraceFileTest : public QObject {
    Q_OBJECT
  private slots:
    void filesThatAreNoTrace_data();
    void filesThatAreNoTrace();
    void linesAndRecordsAgree();
    void readerFollowsARotation();
};

void TraceFileTest::filesThatAreNoTrace_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "The file cannot be opened.";
    QTest::newRow("folder") << "folder"
                            << "This is not a regular file";
    QTest::newRow("fifo") << "fifo"
                          << "This is not a regular file";
    QTest::newRow("dev-zero") << "dev-zero"
                              << "This is not a regular file";
    QTest::newRow("link to dev-zero") << "link"
                                      << "This is not a regular file";
    QTest::newRow("past the limit") << "huge"
                                    << "The file is too large";
    QTest::newRow("torn pcapng") << "torn"
                                 << "The trace file is damaged (from byte ";
    QTest::newRow("pcapng of another link type") << "foreign"
                                                 << "another link type";
    QTest::newRow("no trace lines") << "text"
                                    << "This is not a frame trace file.";
    QTest::newRow("empty") << "empty"
                           << "This is not a frame trace file.";
}

void TraceFileTest::filesThatAreNoTrace() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Sandbox sandbox;
    QString path = sandbox.path("trace.pcapng");
    const std::string whole = pb::trace::WriteTraceBytes(Parsed(0, 4), 0);
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "dev-zero") {
        path = "/dev/zero";
    } else if (kind == "link") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "huge") {
        // A sparse file one byte past the limit: refused without reading it.
        QVERIFY(Write(path, QByteArray::fromStdString(whole)));
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), pb::trace::kMaxTraceFileBytes + 1),
                 0);
    } else if (kind == "torn") {
        QVERIFY(Write(path, QByteArray::fromStdString(whole.substr(0, whole.size() - 9))));
    } else if (kind == "foreign") {
        std::string other = whole;
        // The interface's link type, after the section header block (48 bytes) and the
        // interface block's type and length: Ethernet.
        other[56] = 1;
        QVERIFY(Write(path, QByteArray::fromStdString(other)));
    } else if (kind == "text") {
        QVERIFY(Write(path, "a text file\nwith lines\nbut none of a trace\n"));
    } else if (kind == "empty") {
        QVERIFY(Write(path, QByteArray()));
    }
    ScriptedQuestions questions;
    pb::FrameMonitorWindow monitor(questions, {}, QString(), 0);
    QCOMPARE(monitor.openTrace(path), nullptr);
    QCOMPARE(questions.messages.size(), size_t(1));
    QVERIFY2(questions.messages[0].text.contains(message), qPrintable(questions.messages[0].text));
    QVERIFY(questions.messages[0].text.endsWith(path));
    QVERIFY(monitor.findChild<pb::FrameMonitorWindow *>() == nullptr);
}

void TraceFileTest::linesAndRecordsAgree() {
    // The same lines from the text trace and from the pcapng file written of them.
    Sandbox sandbox;
    QVERIFY(Write(sandbox.path("frames.trace"), TextTrace(0, 4)));
    const auto text =
        pb::trace::ReadTraceFile(QFile::encodeName(sandbox.path("frames.trace")).toStdString());
    QCOMPARE(int(text.error), int(pb::trace::TraceFileError::None));
    QCOMPARE(text.lines.size(), size_t(4));
    const std::string bytes =
        pb::trace::WriteTraceBytes(text.lines, pb::trace::LocalDayStart(1700000000000000LL));
    const auto back = pb::trace::ReadTraceBytes(bytes);
    QCOMPARE(int(back.error), int(pb::trace::TraceFileError::None));
    QCOMPARE(back.lines.size(), text.lines.size());
    for (size_t i = 0; i < back.lines.size(); ++i)
        QCOMPARE(QString::fromStdString(pb::trace::FormatLine(back.lines[i])), QString(kLines[i]));
}

void TraceFileTest::readerFollowsARotation() {
    Sandbox sandbox;
    const QString path = sandbox.path("frames.trace");
    QVERIFY(Write(path, TextTrace(0, 1)));
    pb::TraceReader reader(path, 0);
    QCOMPARE(reader.readNew().size(), size_t(1));
    // A line more, then the library renames the full file and starts a new one.
    QFile more(path);
    QVERIFY(more.open(QIODevice::Append));
    more.write(TextTrace(1, 2));
    more.close();
    QVERIFY(QFile::rename(path, path + ".1"));
    QVERIFY(Write(path, TextTrace(2, 4)));
    const auto lines = reader.readNew();
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(QString::fromStdString(pb::trace::FormatLine(lines[0])), QString(kLines[1]));
    QCOMPARE(QString::fromStdString(pb::trace::FormatLine(lines[2])), QString(kLines[3]));
    QCOMPARE(reader.readNew().size(), size_t(0));
}

QTEST_MAIN(TraceFileTest)
#include "tst_trace_file.moc"
