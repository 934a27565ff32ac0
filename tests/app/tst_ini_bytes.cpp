// info.ini kept byte for byte: a write changes the line of its key and nothing else, whatever
// the encoding of the other lines (UTF-8, GBK, Latin-1) and their line ends; values read as
// UTF-8 when valid, else as GBK.
#include "app_fixture.h"

#include "shell/ini_file.h"

#include <QTest>
#include <sys/stat.h>

using namespace pbtest;

namespace {

// "奥凡电子指纹" in GBK and in UTF-8.
const QByteArray kGbkTitle("\xB0\xC2\xB7\xB2\xB5\xE7\xD7\xD3\xD6\xB8\xCE\xC6");
// The same six characters as kGbkTitle: 12 bytes there, 18 bytes in UTF-8.
const QString kTitle = QString::fromUtf8("奥凡电子指纹");

// Tells a file left alone from one replaced by a copy with the same bytes, as the copy has another
// inode. Returns 0 when the file cannot be read by stat.
ino_t InodeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class IniBytesTest : public QObject {
    Q_OBJECT
  private slots:
    void writeChangesOnlyItsLine_data();
    void writeChangesOnlyItsLine();
    void valuesDecodeAsUtf8OrGbk_data();
    void valuesDecodeAsUtf8OrGbk();
    void unchangedValueLeavesTheFileAlone();
    void startUpKeepsTheFile();
};

// Both file states are byte arrays, not strings, so no decoding can hide a changed byte.
void IniBytesTest::writeChangesOnlyItsLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    const QByteArray head = "[UserInfo]\r\nTitle=" + kGbkTitle + "\r\n[UserSetting]\r\n";
    // The lone byte E9 before a line end is valid neither as UTF-8 nor as GBK, so a writer that
    // decoded and encoded the whole file again would damage this line.
    const QByteArray tail = "[Other]\r\nName=Caf\xE9\r\n";
    QTest::newRow("CRLF, GBK and Latin-1 around the key")
        << head + "SensorType=1\r\nTempBmpPath=0\r\n" + tail << "UserSetting"
        << "SensorType"
        << "2" << head + "SensorType=2\r\nTempBmpPath=0\r\n" + tail;
    // The new line belongs at the end of its own section, before [Other], not at the end of the
    // file.
    QTest::newRow("a new key takes the file's line end")
        << head + "SensorType=1\r\n" + tail << "UserSetting"
        << "TempBmpPath"
        << "1" << head + "SensorType=1\r\nTempBmpPath=1\r\n" + tail;
    // The open last line has to be ended first, or the new section header would be glued to Name.
    QTest::newRow("a new section after a last line without its end")
        << QByteArray("[Other]\r\nName=Caf\xE9") << "UserSetting"
        << "SensorType"
        << "0" << QByteArray("[Other]\r\nName=Caf\xE9\r\n[UserSetting]\r\nSensorType=0\r\n");
    // Section and key are found whatever their case, and the file's own spelling stays. The two
    // blanks after the equals sign stay as well; only the 3 becomes 0.
    QTest::newRow("blanks, comments and a byte-order mark stay")
        << QByteArray("\xEF\xBB\xBF[UserSetting]\n; sensor\nSensorType =  3\n\n[x]\n")
        << "usersetting"
        << "sensortype"
        << "0" << QByteArray("\xEF\xBB\xBF[UserSetting]\n; sensor\nSensorType =  0\n\n[x]\n");
    // The result mixes encodings: the new title is UTF-8 while HardwareInfo keeps its GBK bytes.
    QTest::newRow("a title written into a GBK file")
        << "[UserInfo]\r\nTitle=" + kGbkTitle + "\r\nHardwareInfo=" + kGbkTitle + "\r\n"
        << "UserInfo"
        << "Title" << QString::fromUtf8("奥凡电子指纹模块测试程序 v2.70")
        << "[UserInfo]\r\nTitle=" + QString::fromUtf8("奥凡电子指纹模块测试程序 v2.70").toUtf8() +
               "\r\nHardwareInfo=" + kGbkTitle + "\r\n";
}

// Checks the bytes on disk first, then reads the value back through the same object. The default
// is empty, so a key that was not found cannot pass for the written value.
void IniBytesTest::writeChangesOnlyItsLine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    Sandbox sandbox;
    sandbox.writeIni(before);
    pb::IniFile ini(sandbox.programFolder() + "/info.ini");
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(sandbox.readIni(), after);
    QCOMPARE(ini.readString(section, key, {}), value);
}

void IniBytesTest::valuesDecodeAsUtf8OrGbk_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("GBK") << "[UserInfo]\r\nTitle=" + kGbkTitle + "\r\n" << kTitle;
    QTest::newRow("UTF-8") << "[UserInfo]\nTitle=" + kTitle.toUtf8() + "\n" << kTitle;
    // The encoding has to be decided for each value and not once for the file. The title is also
    // the last line and has no line end.
    QTest::newRow("UTF-8 beside a GBK line")
        << "[UserInfo]\r\nHardwareInfo=" + kGbkTitle + "\r\nTitle=" + kTitle.toUtf8() << kTitle;
}

void IniBytesTest::valuesDecodeAsUtf8OrGbk() {
    QFETCH(QByteArray, file);
    QFETCH(QString, title);
    Sandbox sandbox;
    sandbox.writeIni(file);
    const pb::IniFile ini(sandbox.programFolder() + "/info.ini");
    QCOMPARE(ini.readString("UserInfo", "Title", {}), title);
}

// Writing the value already there must report success without touching the file. Comparing bytes
// alone would miss a rewrite with equal content, so the inode is taken before the write and
// compared after it.
void IniBytesTest::unchangedValueLeavesTheFileAlone() {
    Sandbox sandbox;
    const QByteArray file = "[UserSetting]\r\nSensorType=2\r\n";
    sandbox.writeIni(file);
    const QString path = sandbox.programFolder() + "/info.ini";
    const ino_t inode = InodeOf(path);
    pb::IniFile ini(path);
    QVERIFY(ini.writeString("UserSetting", "SensorType", "2"));
    QCOMPARE(InodeOf(path), inode); // not even replaced by a copy
    QCOMPARE(sandbox.readIni(), file);
}

void IniBytesTest::startUpKeepsTheFile() {
    Sandbox sandbox;
    const QByteArray head = "[UserInfo]\r\nTitle=" + kGbkTitle +
                            "\r\nHardwareInfo=Orvane\r\n[UserSetting]\r\nSensorType=";
    const QByteArray tail = "\r\nTempBmpPath=1\r\n[Other]\r\nName=Caf\xE9\r\n";
    // The file must be in place before the dialog is created, as the title is expected right after
    // start-up.
    sandbox.writeIni(head + "2" + tail);
    DialogUnderTest ui;
    QCOMPARE(ui->windowTitle(), kTitle);
    // Start-up saves the settings it read: the same values, so the same bytes.
    QCOMPARE(sandbox.readIni(), head + "2" + tail);
    // The index chosen in the box is the number written: item 3 turns SensorType=2 into
    // SensorType=3, and the bytes in head and tail stay.
    Choose(*ui.dialog, 1076, 3);
    QCOMPARE(sandbox.readIni(), head + "3" + tail);
}

QTEST_MAIN(IniBytesTest)
#include "tst_ini_bytes.moc"
