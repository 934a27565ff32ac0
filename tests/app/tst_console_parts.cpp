// The console's parts without a module: hex text, the frames it previews and fills in, the
// typed parameters and their refusals, which instructions ask first, and the round-trip figures.
#include "console/console_frames.h"
#include "console/console_instructions.h"
#include "console/round_trip_stats.h"

#include <QTest>
#include <algorithm>

using namespace pb::console;

namespace {

const Instruction &ByCode(int code) {
    const auto all = Instructions();
    return *std::find_if(all.begin(), all.end(),
                         [code](const Instruction &i) { return i.code == code; });
}

} // namespace

class ConsolePartsTest : public QObject {
    Q_OBJECT
  private slots:
    void hexText_data();
    void hexText();
    void framesAndChecksums();
    void parameters_data();
    void parameters();
    void whichInstructionsAsk();
    void roundTripFigures();
};

void ConsolePartsTest::hexText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("spaced") << "EF 01 ff" << true << QByteArray("\xEF\x01\xFF", 3);
    QTest::newRow("run together") << "ef01FF" << true << QByteArray("\xEF\x01\xFF", 3);
    QTest::newRow("0x and commas") << "0xEF, 0x01,0xff" << true << QByteArray("\xEF\x01\xFF", 3);
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("odd digits") << "EF 0" << false << QByteArray();
    QTest::newRow("not hex") << "EF GG" << false << QByteArray();
    QTest::newRow("a lone 0x") << "0x" << false << QByteArray();
}

void ConsolePartsTest::hexText() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto parsed = HexBytes(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, bytes);
        QCOMPARE(*HexBytes(HexText(bytes)), bytes);
    }
}

void ConsolePartsTest::framesAndChecksums() {
    // Store buffer 1 at page 300 for address 12345678: length 4 + 2, sum 01 + 00 06 + 06 01 01 2C
    // = 0x3B.
    const QByteArray store = CommandFrame(0x12345678, 0x06, QByteArray("\x01\x01\x2C", 3));
    QCOMPARE(HexText(store), QString("EF 01 12 34 56 78 01 00 06 06 01 01 2C 00 3B"));
    QVERIFY(FrameIsWhole(store));
    QCOMPARE(CommandInstruction(store), std::optional<int>(0x06));
    // A frame whose bytes change no longer agrees; filling in makes it whole again.
    QByteArray changed = store;
    changed[11] = 0x02;
    QVERIFY(!FrameIsWhole(changed));
    QCOMPARE(HexText(WithLengthAndChecksum(changed)).right(5), QString("00 3C"));
    // A longer frame typed with a stale length field gets the length of its bytes.
    const QByteArray longer = WithLengthAndChecksum(store + QByteArray("\xAA", 1));
    QCOMPARE(int(quint8(longer[8])), 7);
    QVERIFY(FrameIsWhole(longer));
    // Too short for a header and a checksum: left alone, and no command.
    QCOMPARE(WithLengthAndChecksum(QByteArray("\xEF\x01", 2)), QByteArray("\xEF\x01", 2));
    QVERIFY(!CommandInstruction(QByteArray("\xEF\x01", 2)));
    // A data packet carries no instruction.
    QByteArray data = store;
    data[6] = 0x02;
    QVERIFY(!CommandInstruction(data));
    // Parameters past one frame: no frame.
    QVERIFY(CommandFrame(0xFFFFFFFF, 0x18, QByteArray(339, 0)).isEmpty());
    QCOMPARE(CommandFrame(0xFFFFFFFF, 0x18, QByteArray(338, 0)).size(), 350);
}

void ConsolePartsTest::parameters_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("search") << 0x04 << QStringList{"1", "0x100", "1000"} << true
                            << QByteArray("\x01\x01\x00\x03\xE8", 5);
    QTest::newRow("page too large") << 0x07 << QStringList{"1", "65536"} << false << QByteArray();
    QTest::newRow("negative buffer") << 0x02 << QStringList{"-1"} << false << QByteArray();
    QTest::newRow("password in sent order")
        << 0x13 << QStringList{"71 9E 3C 5A"} << true << QByteArray("\x71\x9E\x3C\x5A", 4);
    QTest::newRow("password of 3 bytes") << 0x13 << QStringList{"719E3C"} << false << QByteArray();
    QTest::newRow("notepad of 31 bytes")
        << 0x18 << QStringList{"0", QString(62, '0')} << false << QByteArray();
    QTest::newRow("notepad") << 0x18 << QStringList{"2", QString(64, 'A')} << true
                             << QByteArray(1, 2) + QByteArray(32, char(0xAA));
    QTest::newRow("other with parameters")
        << -1 << QStringList{"0x1E", "01 02"} << true << QByteArray("\x1E\x01\x02", 3);
}

void ConsolePartsTest::parameters() {
    QFETCH(int, code);
    QFETCH(QStringList, values);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    QString error;
    const Instruction &instruction = code < 0 ? OtherInstruction() : ByCode(code);
    const auto result = ParameterBytes(
        instruction, std::vector<QString>(values.begin(), values.end()), false, &error);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, bytes);
    else
        QVERIFY(!error.isEmpty());
}

void ConsolePartsTest::whichInstructionsAsk() {
    // The ones that change what the module keeps, and codes the list does not know.
    for (int code : {0x06, 0x0C, 0x0D, 0x0E, 0x10, 0x12, 0x15, 0x17, 0x18, 0x1A, 0x1E, 0x09, 0x77})
        QVERIFY2(ChangesModule(code), qPrintable(QString::number(code, 16)));
    for (int code : {0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x0F, 0x11, 0x13, 0x14, 0x19, 0x1B, 0x1C,
                     0x1D, 0x1F, 0x29})
        QVERIFY2(!ChangesModule(code), qPrintable(QString::number(code, 16)));
}

void ConsolePartsTest::roundTripFigures() {
    RoundTripStats stats;
    QCOMPARE(stats.median(), 0.0);
    QCOMPARE(stats.Histogram(4), (std::vector<int>{0, 0, 0, 0}));
    // 20 answers of 1..20 ms in a shuffled order, two timeouts, one failure among them.
    const int order[] = {7, 3, 20, 1, 15, 9, 12, 18, 2, 5, 11, 14, 4, 19, 6, 16, 8, 13, 10, 17};
    for (int ms : order)
        stats.Add(ms == 13 ? VerdictOf(9, 0) : VerdictOf(0, 0), ms);
    stats.Add(VerdictOf(-2, 0), 300);
    stats.Add(VerdictOf(-2, 0), 300);
    QCOMPARE(stats.sent(), 22);
    QCOMPARE(stats.passed(), 19);
    QCOMPARE(stats.failed(), 1);
    QCOMPARE(stats.timedOut(), 2);
    QCOMPARE(stats.minimum(), 1.0);
    QCOMPARE(stats.median(), 10.0);       // rank 10 of 20
    QCOMPARE(stats.percentile95(), 19.0); // rank 19 of 20
    QCOMPARE(stats.maximum(), 20.0);      // the timeouts' 300 ms are not round trips
    QCOMPARE(stats.Histogram(4), (std::vector<int>{5, 5, 5, 5}));
    // Another passing code: 2 (no finger) passes, 0 fails, -2 stays a timeout, -3 fails.
    QCOMPARE(VerdictOf(2, 2), Verdict::Pass);
    QCOMPARE(VerdictOf(0, 2), Verdict::Fail);
    QCOMPARE(VerdictOf(-2, 2), Verdict::Timeout);
    QCOMPARE(VerdictOf(-3, 0), Verdict::Fail);
    stats.Clear();
    QCOMPARE(stats.sent(), 0);
    QCOMPARE(stats.maximum(), 0.0);
}

QTEST_MAIN(ConsolePartsTest)
#include "tst_console_parts.moc"
