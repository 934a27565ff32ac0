// Start-up, info.ini and the two languages of the main dialog.
#include "app_fixture.h"

#include "resources/texts.h"
#include "shell/ini_file.h"
#include "shell/program_paths.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QTest>

using namespace pbtest;

// Order matters to these tests: info.ini and the locale variables are written before
// DialogUnderTest is built, and what the dialog shows, together with globals such as LanguageId
// and TempPathMode, is checked afterwards. Slots ending in _data hold the rows for the slot of the
// same name.
class SettingsLanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void startsWithoutInfoIni();
    void readsInfoIni_data();
    void readsInfoIni();
    void resetWritesDefaultsAndKeepsOtherKeys();
    void saveSettingsNeverCreatesTheFile();
    void chineseSystemAndSwitchToEnglish();
    void languageSwitchWithoutDevice_data();
    void languageSwitchWithoutDevice();
    void resetInEnglishKeepsEnglishTitleOnChineseSystem();
    void systemLanguageFromLocale_data();
    void systemLanguageFromLocale();
    void iniLayerReadsMalformedFiles();
    void programPathParts();
};

void SettingsLanguageTest::startsWithoutInfoIni() {
    Sandbox sandbox;
    DialogUnderTest ui;
    QCOMPARE(ui->windowTitle(), QString("Orvane Electrons Fingerprint Module Demo v2.70"));
    // Without info.ini the temporary image goes to the program folder, although an info.ini that
    // lacks TempBmpPath sends it to the cache folder.
    QCOMPARE(TempImagePath.get(), sandbox.programFolder() + "/Finger.bmp");
    QCOMPARE(ui->box(1056)->currentText(), QString("English"));
    QCOMPARE(ui->ControlText(1009), QString(">Connecting to ?..."));
    QCOMPARE(ui->ControlText(1008),
             QString("Welcome to use Orvane Electronics Fingerprint Modules demo.\r\nPlease open "
                     "device first..."));
    QCOMPARE(ui->ControlText(1010), QString("Info"));
    // Every caption of the table in English, and every control of the map created with its id.
    for (const pb::Caption &caption : pb::CaptionTable())
        if (caption.id != 0)
            QCOMPARE(ui->ControlText(caption.id), QString::fromUtf8(caption.english));
    QVERIFY(!sandbox.readIni().size()); // nothing was created
}

void SettingsLanguageTest::readsInfoIni_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("sensorType");
    QTest::addColumn<int>("tempPathMode");
    QTest::addColumn<QString>("welcome");
    // With info.ini present the welcome text is built around the HardwareInfo phrase, and this is
    // the result when the key is missing. It differs from the built-in text of a start without the
    // file, which says Fingerprint Modules demo.
    const QString defaultWelcome =
        "Welcome to use Orvane Electronics Fingerprint demo.\r\nPlease open device first...";
    const QString english = "Orvane Electrons Fingerprint Module Demo v2.70";
    QTest::newRow("section without TempBmpPath")
        << QByteArray("[UserSetting]\nSensorType=2\n") << english << 2 << 0 << defaultWelcome;
    QTest::newRow("TempBmpPath 7 reads as 1")
        << QByteArray("[UserSetting]\nTempBmpPath=7\n") << english << 0 << 1 << defaultWelcome;
    // Sensor types run from 0 to 3; a value outside, below here and above in the next row, falls
    // back to 0.
    QTest::newRow("SensorType -2 reads as 0")
        << QByteArray("[UserSetting]\nSensorType=-2\nTempBmpPath=1\n") << english << 0 << 1
        << defaultWelcome;
    QTest::newRow("SensorType 4 reads as 0")
        << QByteArray("[UserSetting]\nSensorType=4\nTempBmpPath=0\n") << english << 0 << 0
        << defaultWelcome;
    QTest::newRow("100-character title shows 79")
        << (QByteArray("[UserInfo]\nTitle=") + QByteArray(100, 'T') + "\n") << QString(79, 'T') << 0
        << 0 << defaultWelcome;
    // CRLF line ends and the blanks around the key and the value have to be dropped: "Title =
    // Bench One " yields "Bench One".
    QTest::newRow("product phrase in the welcome text")
        << QByteArray("[UserInfo]\r\nTitle = Bench One \r\nHardwareInfo=Acme Prints\r\n")
        << QString("Bench One") << 0 << 0
        << QString("Welcome to use Acme Prints demo.\r\nPlease open device first...");
    QTest::newRow("byte-order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[UserInfo]\nTitle=Marked\n") << QString("Marked") << 0 << 0
        << defaultWelcome;
    // Lines that are no section, no key or no valid text are skipped, and reading goes on to the
    // good section after them. "abc" is no number and gives 0, while the overlong TempBmpPath
    // still counts as 1.
    QTest::newRow("malformed lines and values")
        << QByteArray("garbage line\n[UserSetting\n=novalue\n[UserSetting]\nSensorType=abc\n"
                      "TempBmpPath=99999999999999\n\xff\xfe junk\n")
        << english << 0 << 1 << defaultWelcome;
}

void SettingsLanguageTest::readsInfoIni() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, title);
    QFETCH(int, sensorType);
    QFETCH(int, tempPathMode);
    QFETCH(QString, welcome);
    Sandbox sandbox;
    sandbox.writeIni(ini);
    DialogUnderTest ui;
    QCOMPARE(ui->windowTitle(), title);
    QCOMPARE(ui->box(1076)->currentIndex(), sensorType);
    QCOMPARE(TempPathMode.load(), tempPathMode);
    QCOMPARE(TempImagePath.get(), tempPathMode == 1 ? sandbox.programFolder() + "/Finger.bmp"
                                                    : sandbox.cacheFolder() + "/Finger.bmp");
    QCOMPARE(ui->ControlText(1008), welcome);
    // Start-up saves the sensor type and the temporary-image mode as read.
    const pb::IniFile saved(sandbox.programFolder() + "/info.ini");
    // The default of -99 occurs in no row, so a key that was not saved cannot pass as a match.
    QCOMPARE(saved.readInt("UserSetting", "SensorType", -99), sensorType);
    QCOMPARE(saved.readInt("UserSetting", "TempBmpPath", -99), tempPathMode);
}

void SettingsLanguageTest::resetWritesDefaultsAndKeepsOtherKeys() {
    Sandbox sandbox;
    // The starting values differ from those the reset writes, 3 against 0 and 0 against 1, so both
    // changes can be seen. The foreign section, the password and the comment line are there to
    // survive.
    sandbox.writeIni("; operator notes\n[Other]\nKeep=yes\n[UserSetting]\nSensorType=3\n"
                     "TempBmpPath=0\nModulePassword=11223344\n");
    DialogUnderTest ui;
    QCOMPARE(ui->box(1076)->currentIndex(), 3);
    // Mode 0 was read at start-up, so this path lies in the cache folder; the reset changes the
    // mode to 1 but has to leave the path alone.
    const QString pathBefore = TempImagePath.get();
    QTest::keyClick(ui.dialog.get(), Qt::Key_7, Qt::ControlModifier);
    const pb::IniFile ini(sandbox.programFolder() + "/info.ini");
    QCOMPARE(ini.readString("UserInfo", "Title", {}),
             QString("Orvane Electrons Fingerprint Module Demo v2.70"));
    QCOMPARE(ini.readString("UserInfo", "HardwareInfo", {}),
             QString("Orvane Electronics Fingerprint"));
    QCOMPARE(ini.readString("UserSetting", "SensorType", {}), QString("0"));
    QCOMPARE(ini.readString("UserSetting", "TempBmpPath", {}), QString("1"));
    QCOMPARE(ini.readString("Other", "Keep", {}), QString("yes"));
    QCOMPARE(ini.readString("UserSetting", "ModulePassword", {}), QString("11223344"));
    // The leading comment survives only if the reset keeps the lines it does not own and does not
    // write the file anew from the known keys.
    QVERIFY(sandbox.readIni().startsWith("; operator notes\n"));
    QCOMPARE(TempPathMode.load(), 1);
    QCOMPARE(TempImagePath.get(), pathBefore); // recomputed only at start or Ctrl+W
    QCOMPARE(ui->box(1076)->currentIndex(), 0);
    QVERIFY(ui.questions->messages.empty());
}

void SettingsLanguageTest::saveSettingsNeverCreatesTheFile() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // Choosing a sensor type normally saves it, and SaveSettings is then called directly as well:
    // neither may create the file, yet the settings in memory have to follow entry 2.
    Choose(*ui.dialog, 1076, 2);
    ui->SaveSettings();
    QVERIFY(!QFile::exists(sandbox.programFolder() + "/info.ini"));
    QCOMPARE(ui->session().sensorSettings().UseEnrollCapture, 1);
    QCOMPARE(ui->session().sensorSettings().EnrollCaptureCount, 2);
    QCOMPARE(ui->session().sensorSettings().TemplateCharLength, 512);
}

void SettingsLanguageTest::chineseSystemAndSwitchToEnglish() {
    Sandbox sandbox;
    qputenv("LANG", "zh_CN.UTF-8");
    DialogUnderTest ui;
    QCOMPARE(LanguageId.load(), 2052);
    QCOMPARE(ui->box(1056)->currentText(), QString::fromUtf8("中文"));
    QCOMPARE(ui->windowTitle(), QString::fromUtf8("奥凡电子指纹模块测试程序 v2.70"));
    for (const pb::Caption &caption : pb::CaptionTable())
        if (caption.id != 0)
            QCOMPARE(ui->ControlText(caption.id), QString::fromUtf8(caption.chinese));
    QCOMPARE(ui->ControlText(1009), QString::fromUtf8(">正在与 ? 通讯..."));
    Choose(*ui.dialog, 1056, 1);
    // English chosen in the box is stored as 0, while English taken from the locale is 1033, so
    // English has two values and Chinese is 2052.
    QCOMPARE(LanguageId.load(), 0);
    QCOMPARE(ui->windowTitle(), QString("Orvane Electrons Fingerprint Module Demo v2.70"));
    QCOMPARE(ui->ControlText(2028), QString("@ ImageChange"));
    // The text of the operation frame follows the language now in use.
    ui->ShowMessage(QString::fromUtf8("中文"), "english", 1);
    QCOMPARE(ui->ControlText(1010), QString("english"));
}

void SettingsLanguageTest::languageSwitchWithoutDevice_data() {
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("welcome");
    QTest::newRow("Chinese") << 0 << QString::fromUtf8(">正在与 ? 通讯...")
                             << QString::fromUtf8("欢迎使用奥凡电子测试程序。\r\n请先打开设备...");
    QTest::newRow("English") << 1 << QString(">Connecting to ?...")
                             << QString("Welcome to use Orvane Electronics Fingerprint "
                                        "demo.\r\nPlease open device first...");
}

void SettingsLanguageTest::languageSwitchWithoutDevice() {
    QFETCH(int, languageIndex);
    QFETCH(QString, connection);
    QFETCH(QString, welcome);
    Sandbox sandbox;
    sandbox.writeIni("[UserInfo]\nHardwareInfo=Orvane Electronics Fingerprint\n");
    DialogUnderTest ui;
    ui->ShowInfo("something", 0);
    // The other entry is chosen first so that the second choice is a real change: in the Chinese
    // row the box goes to 1 and back to 0. Otherwise the row of the start language would not
    // switch at all.
    Choose(*ui.dialog, 1056, 1 - languageIndex);
    Choose(*ui.dialog, 1056, languageIndex);
    QCOMPARE(ui->ControlText(1009), connection);
    // With info.ini present the welcome text of the settings replaces the built-in one.
    QCOMPARE(ui->ControlText(1008), welcome);
    QCOMPARE(ui->ControlText(1010), QString("Info"));
}

void SettingsLanguageTest::resetInEnglishKeepsEnglishTitleOnChineseSystem() {
    Sandbox sandbox;
    qputenv("LANG", "zh_CN.UTF-8");
    {
        // The scope destroys the first dialog before the second is built, which acts as a restart
        // within one process.
        DialogUnderTest ui;
        Choose(*ui.dialog, 1056, 1); // LanguageId 0
        QTest::keyClick(ui.dialog.get(), Qt::Key_7, Qt::ControlModifier);
    }
    DialogUnderTest again;
    QCOMPARE(LanguageId.load(), 2052);
    // The reset wrote the title in the language then in use, and a title in info.ini wins over the
    // built-in one in both languages. The language choice itself does not last, so the rest starts
    // in Chinese again.
    QCOMPARE(again->windowTitle(), QString("Orvane Electrons Fingerprint Module Demo v2.70"));
    QCOMPARE(again->ControlText(1008),
             QString::fromUtf8("欢迎使用奥凡电子测试程序。\r\n请先打开设备..."));
}

// LC_ALL is looked at before LC_MESSAGES and that before LANG, and the first one set decides. Only
// zh_CN gives 2052 among these rows; zh_TW, C and no setting at all give 1033.
void SettingsLanguageTest::systemLanguageFromLocale_data() {
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("id");
    QTest::newRow("LANG zh_CN") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                << 2052;
    QTest::newRow("LANG zh_TW is English")
        << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8") << 1033;
    QTest::newRow("LC_ALL wins") << QByteArray("C") << QByteArray("zh_CN.UTF-8")
                                 << QByteArray("zh_CN.UTF-8") << 1033;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray("zh_CN") << QByteArray("en_GB.UTF-8") << 2052;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << 1033;
}

void SettingsLanguageTest::systemLanguageFromLocale() {
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(int, id);
    // An empty value removes the variable, so a row is not influenced by the locale of the machine
    // running the test.
    auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("LC_ALL", lcAll);
    set("LC_MESSAGES", lcMessages);
    set("LANG", lang);
    QCOMPARE(pb::SystemLanguageId(), id);
    // These two outrank LANG, so left behind they would override the LANG that the Chinese
    // start-up tests set.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void SettingsLanguageTest::iniLayerReadsMalformedFiles() {
    Sandbox sandbox;
    pb::IniFile missing(sandbox.path("none.ini"));
    QCOMPARE(missing.readInt("A", "b", 5), 5);
    QCOMPARE(missing.readString("A", "b", "x"), QString("x"));
    sandbox.writeIni("[a]\nN=12abc\nQ=\"quoted\"\nE=\n[b]\nN=3\n");
    pb::IniFile ini(sandbox.programFolder() + "/info.ini");
    // Section and key names match without regard to case, and the number ends at the first
    // character that is no digit: "12abc" gives 12.
    QCOMPARE(ini.readInt("A", "n", -1), 12);
    QCOMPARE(ini.readInt("b", "N", -1), 3);
    // A key that is present but empty gives 0; the default is only for a missing key.
    QCOMPARE(ini.readInt("a", "E", -1), 0);
    QCOMPARE(ini.readString("a", "Q", {}), QString("quoted"));
    // A new key goes to the end of its section, and an existing one is replaced only in the
    // section named: N in [a] becomes 1 while N in [b] stays 3. The quotes around Q stay in the
    // file although reading strips them.
    QVERIFY(ini.writeString("b", "M", "7"));
    QVERIFY(ini.writeString("a", "N", "1"));
    QCOMPARE(sandbox.readIni(), QByteArray("[a]\nN=1\nQ=\"quoted\"\nE=\n[b]\nN=3\nM=7\n"));
}

void SettingsLanguageTest::programPathParts() {
    Sandbox sandbox;
    char buffer[512];
    // The last argument picks the part: 2 the folder, 1 the program name, 0 the full path. The
    // result is written as UTF-8 into the caller's buffer, and the return value is 0 on success
    // and -1 on refusal.
    QCOMPARE(GetProgramPath(buffer, sizeof buffer, 2), 0);
    QCOMPARE(QString::fromUtf8(buffer), sandbox.programFolder());
    QCOMPARE(GetProgramPath(buffer, sizeof buffer, 1), 0);
    QCOMPARE(QString::fromUtf8(buffer), QString("PrintBench"));
    QCOMPARE(GetProgramPath(buffer, sizeof buffer, 0), 0);
    QCOMPARE(QString::fromUtf8(buffer), sandbox.programFolder() + "/PrintBench");
    QCOMPARE(GetProgramPath(nullptr, 10, 0), -1);
    QCOMPARE(GetProgramPath(buffer, sizeof buffer, 3), -1);
    QCOMPARE(GetProgramPath(buffer, sizeof buffer, -1), -1);
    QCOMPARE(GetProgramPath(buffer, 4, 2), -1); // too small: refused, nothing cut
}

QTEST_MAIN(SettingsLanguageTest)
#include "tst_settings_language.moc"
