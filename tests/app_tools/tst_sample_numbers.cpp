// Image numbers, file names and the folder check of the sample collection.
#include "tools/sample_capture_numbers.h"

#include <QTest>
#include <climits>

// Checks the plain functions behind the sample dialog's numbers and paths, with no dialog or
// module. A typed text becomes an integer, the integer splits into finger and sample, the two are
// formatted back into a number, and that number names a file in a folder whose path has its own
// check. Each function is tested alone against a table, so a failure points at one step.
class SampleNumbersTest : public QObject {
    Q_OBJECT
  private slots:
    void leadingNumber_data();
    void leadingNumber();
    void splitAndFormat_data();
    void splitAndFormat();
    void filePath();
    void folderPaths_data();
    void folderPaths();
};

void SampleNumbersTest::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zeros") << "000013" << 13;
    QTest::newRow("letters only") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("digits then letters") << "56x9" << 56;
    QTest::newRow("minus") << "-7" << -7;
    QTest::newRow("plus") << "+12" << 12;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("leading blanks") << "  42" << 42;
    QTest::newRow("blank inside") << "4 2" << 4;
    // The value is held at the limit of int, 2147483647, and does not wrap round to some other
    // number.
    QTest::newRow("too large") << "99999999999" << INT_MAX;
    QTest::newRow("too small") << "-99999999999" << INT_MIN;
}

void SampleNumbersTest::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(pb::LeadingNumber(text), value);
}

void SampleNumbersTest::splitAndFormat_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("finger");
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("text"); // the number formatted back from finger and sample
    QTest::newRow("first") << 0 << 0 << 0 << "000000";
    // 13 / 10 is finger 1 and 13 % 10 is sample 3. Formatting pads the finger to five digits and
    // puts the sample behind it.
    QTest::newRow("finger 1 sample 3") << 13 << 1 << 3 << "000013";
    QTest::newRow("six digits") << 123459 << 12345 << 9 << "123459";
    // Five digits are a minimum, so a longer finger number is written in full.
    QTest::newRow("more than five finger digits") << 1234561 << 123456 << 1 << "1234561";
    // Integer division drops the fraction, so -7 / 10 is 0 and the remainder keeps the sign. The
    // text is 00000 followed by -7.
    QTest::newRow("negative, toward zero") << -7 << 0 << -7 << "00000-7";
    // The sign takes one of the five places: -2 becomes -0002, and sample -1 follows.
    QTest::newRow("negative finger") << -21 << -2 << -1 << "-0002-1";
}

void SampleNumbersTest::splitAndFormat() {
    QFETCH(int, value);
    QFETCH(int, finger);
    QFETCH(int, sample);
    QFETCH(QString, text);
    const pb::ImageNumber number = pb::SplitImageNumber(value);
    QCOMPARE(number.finger, finger);
    QCOMPARE(number.sample, sample);
    // Formats the expected parts and not the split result, so the two functions are checked
    // independently.
    QCOMPARE(pb::FormatImageNumber(finger, sample), text);
}

void SampleNumbersTest::filePath() {
    QCOMPARE(pb::SampleFilePath("/data/db", "000013"), QString("/data/db/000013.bmp"));
    // The number is used as typed.
    QCOMPARE(pb::SampleFilePath("/data/db", " 7a"), QString("/data/db/ 7a.bmp"));
}

// Blanks and dots are refused only at the start or end of a component; inside one they are valid.
void SampleNumbersTest::folderPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("root") << "/" << true;
    QTest::newRow("plain") << "/home/user/db" << true;
    QTest::newRow("inner blank and dot") << "/data/my db/v1.2" << true;
    QTest::newRow("relative") << "data/db" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing slash") << "/data/db/" << false;
    QTest::newRow("double slash") << "/data//db" << false;
    QTest::newRow("dot component") << "/data/./db" << false;
    QTest::newRow("dot dot component") << "/data/../db" << false;
    QTest::newRow("leading dot") << "/data/.hidden" << false;
    QTest::newRow("trailing dot") << "/data/db." << false;
    QTest::newRow("leading blank") << "/data/ db" << false;
    QTest::newRow("trailing tab") << "/data/db\t" << false;
    for (const char *bad : {"\"", "*", ":", "<", ">", "?", "\\", "|"})
        QTest::newRow(qPrintable(QString("holds %1").arg(bad)))
            << QString("/data/a%1b").arg(bad) << false;
    // The slash counts too: 1 + 259 is exactly the limit of 260.
    QTest::newRow("260 characters") << "/" + QString(259, 'a') << true;
    QTest::newRow("261 characters") << "/" + QString(260, 'a') << false;
}

void SampleNumbersTest::folderPaths() {
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QCOMPARE(pb::IsValidFolderPath(path), valid);
}

QTEST_GUILESS_MAIN(SampleNumbersTest)
#include "tst_sample_numbers.moc"
