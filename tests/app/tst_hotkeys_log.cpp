// The keyboard functions of the main dialog and the daily operation log.
#include "app_fixture.h"

#include "resources/texts.h"

#include "shell/key_filter.h"
#include "shell/operation_log.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace pbtest;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a test that expects
// content fails at its comparison instead of stopping here.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends the press and release to the dialog window itself, whichever child has the focus. The key
// is an int because the data rows store it that way, so it is cast back here.
void Press(DialogUnderTest &ui, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(ui.dialog.get(), Qt::Key(key), modifiers);
}

} // namespace

// Each test builds its own Sandbox first, so files land in a fresh folder. The switches such as
// LogEnabled and StopFlag live outside the dialog, so a test that sets one directly puts it back
// before it ends.
class HotkeysLogTest : public QObject {
    Q_OBJECT
  private slots:
    void toggles_data();
    void toggles();
    void ctrl1EnablesEverythingAndBack();
    void ctrl6SwapsTheSpecialButtons();
    void enterEscapeAndSpace();
    void countsAndLengthFromTheLibrary();
    void ctrlWWithoutInfoIniChangesThisRunOnly();
    void ctrlWWithInfoIniSaves();
    void helpText();
    void logEntriesOfASession();
    void dayChangeStartsANewFile();
    void longTextIsCutAtACharacter();
    void unwritableLogFolderLosesTheEntryOnly();
};

using SwitchRead = std::function<int(CPrintBenchDlg &)>;
// QVariant carries the test data, so the function type must be registered before addColumn and
// QFETCH use it. It has to stand at file scope, after the alias.
Q_DECLARE_METATYPE(SwitchRead)

void HotkeysLogTest::toggles_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<SwitchRead>("read");
    QTest::addColumn<QString>("onText");
    QTest::addColumn<QString>("offText");
    auto u = [](const char *t) { return QString::fromUtf8(t); };
    QTest::newRow("Ctrl+2 tooltips")
        << int(Qt::Key_2) << SwitchRead([](CPrintBenchDlg &d) { return d.TooltipsEnabled; })
        << u("你已开启ToolTip提示条! √") << u("你已关闭ToolTip提示条! ※");
    QTest::newRow("Ctrl+5 search counting") << int(Qt::Key_5) << SwitchRead([](CPrintBenchDlg &d) {
        return d.session().switches().ConSearchCounting.load();
    }) << u("注意:连续搜索10次计数 已开启! √")
                                            << u("注意:连续搜索10次计数 已关闭! ※");
    QTest::newRow("Ctrl+8 flip") << int(Qt::Key_8) << SwitchRead([](CPrintBenchDlg &d) {
        return d.session().switches().ImageFlipCorrection.load();
    }) << u("注意:图像正反矫正 已启用! √")
                                 << u("注意:图像正反矫正 已关闭! ※");
    QTest::newRow("Ctrl+9 capture counting") << int(Qt::Key_9) << SwitchRead([](CPrintBenchDlg &d) {
        return d.session().switches().ConCaptureCounting.load();
    }) << u("注意:连续获取图像计数 已启用! √")
                                             << u("注意:连续获取图像计数 已关闭! ※");
    QTest::newRow("Ctrl+R log") << int(Qt::Key_R)
                                << SwitchRead([](CPrintBenchDlg &d) { return d.LogEnabled; })
                                << u("注意:日志记录功能 已启用! √")
                                << u("注意:日志记录功能 已关闭! ※");
}

// Three presses per row: the plain key leaves the switch at 0, the first Ctrl press makes it 1 and
// the second makes it 0 again.
void HotkeysLogTest::toggles() {
    QFETCH(int, key);
    QFETCH(SwitchRead, read);
    QFETCH(QString, onText);
    QFETCH(QString, offText);
    Sandbox sandbox;
    DialogUnderTest ui;
    // The expected texts come in the order on, off, so the test only works from a switch that
    // starts at 0.
    QCOMPARE(read(*ui.dialog), 0);
    Press(ui, key, Qt::NoModifier); // without Ctrl the key goes to the dialog
    QCOMPARE(read(*ui.dialog), 0);
    QVERIFY(ui.questions->messages.empty());
    Press(ui, key, Qt::ControlModifier);
    QCOMPARE(read(*ui.dialog), 1);
    Press(ui, key, Qt::ControlModifier);
    QCOMPARE(read(*ui.dialog), 0);
    // Comparing the whole list also proves that each Ctrl press showed exactly one message.
    QCOMPARE(ui.questions->messageTexts(), QStringList({onText, offText}));
    QCOMPARE(ui.questions->messages[0].title, QString("PrintBench"));
    QVERIFY(ui.questions->messages[0].icon == pb::MessageIcon::Exclamation);
}

void HotkeysLogTest::ctrl1EnablesEverythingAndBack() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // Without a device the button starts disabled; otherwise the enabled check below would prove
    // nothing.
    QVERIFY(!ui->control(2002)->isEnabled());
    Press(ui, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(ui->DeviceOpenState, 1);
    for (int id : {2002, 2013, 2001, 1069})
        QVERIFY(ui->control(id)->isEnabled());
    // An operation now finds no device and says so in red.
    Click(*ui.dialog, 2002);
    QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
    QCOMPARE(ui->InfoSuccess, 0);
    Press(ui, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(ui->DeviceOpenState, 0);
    for (int id : {2002, 2001, 1067, 1068, 1069})
        QVERIFY(!ui->control(id)->isEnabled());
    // Open Device has to stay usable in the closed state, or no device could be opened after
    // switching back.
    QVERIFY(ui->control(1)->isEnabled());
    QCOMPARE(ui.questions->messageTexts(),
             QStringList({QString::fromUtf8("注意:设备打开状态已置为 打开!"),
                          QString::fromUtf8("注意:设备打开状态已置为 关闭!")}));
}

void HotkeysLogTest::ctrl6SwapsTheSpecialButtons() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // The dialog is never shown in this test, so isVisible would be false for every control.
    // isVisibleTo tells whether the control would appear if the dialog were shown.
    auto shown = [&](int id) { return ui->control(id)->isVisibleTo(ui.dialog.get()); };
    Press(ui, Qt::Key_6, Qt::ControlModifier);
    QVERIFY(shown(2011) && shown(2027) && shown(2028));
    QVERIFY(!shown(2025) && !shown(2026));
    Press(ui, Qt::Key_6, Qt::ControlModifier);
    QVERIFY(!shown(2011) && !shown(2027) && !shown(2028));
    QVERIFY(shown(2025) && shown(2026));
    // Unlike the other switches, this one changes the buttons without a message.
    QVERIFY(ui.questions->messages.empty());
}

void HotkeysLogTest::enterEscapeAndSpace() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    QSignalSpy openClicks(ui->controlAs<QPushButton>(1), &QPushButton::clicked);
    Press(ui, Qt::Key_Return, Qt::NoModifier);
    Press(ui, Qt::Key_Enter, Qt::NoModifier);
    Press(ui, Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(ui->isVisible());
    QCOMPARE(openClicks.count(), 0);
    QVERIFY(ui.questions->messages.empty());
    // Space presses the focused button only while no operation runs (the stop flag set).
    auto *close = ui->controlAs<QPushButton>(1057);
    ui->EnableControls(1, 1, 1);
    close->setFocus();
    QSignalSpy closeClicks(close, &QPushButton::clicked);
    ui->session().SetStopFlag(false);
    QTest::keyClick(close, Qt::Key_Space);
    QCOMPARE(closeClicks.count(), 0);
    ui->session().SetStopFlag(true);
    QTest::keyClick(close, Qt::Key_Space);
    QCOMPARE(closeClicks.count(), 1);
}

void HotkeysLogTest::countsAndLengthFromTheLibrary() {
    Sandbox sandbox;
    // Two socket paths joined by a colon. The variables are set before the dialog is built, so the
    // dialog and the direct library calls below see the same environment.
    qputenv("VANTOR_VIRTUAL_USB", (sandbox.path("a.sock") + ":" + sandbox.path("b.sock")).toUtf8());
    qputenv("VANTOR_VIRTUAL_UDISK", sandbox.path("c.sock").toUtf8());
    DialogUnderTest ui;
    // The expected counts come from the library itself, so the test checks that the messages agree
    // with it and does not fix a number of devices. The -1 would show up in the expected text if a
    // call left its output untouched.
    int usb = -1, udisk = -1, length = -1;
    PSGetUSBDevNum(&usb);
    PSGetUDiskNum(&udisk);
    Press(ui, Qt::Key_3, Qt::ControlModifier);
    Press(ui, Qt::Key_4, Qt::ControlModifier);
    // The type must be chosen before the length is read and before Ctrl+Alt+1, because both report
    // the size for the current choice.
    Choose(*ui.dialog, 1076, 1); // AES1711: 1024-byte templates
    PSGetCharLen(&length);
    QCOMPARE(length, 1024);
    Press(ui, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ui.questions->messageTexts(),
             QStringList({QString::fromUtf8("连接FG_USB设备数: %1").arg(usb),
                          QString::fromUtf8("连接的UDisk设备数: %1").arg(udisk),
                          QString::fromUtf8("当前指纹特征模版每枚大小：1024 !  ")}));
    QCOMPARE(ui->DeviceOpenState, 0); // Ctrl+Alt+1 is not Ctrl+1
    // The environment belongs to the whole process, so later tests would otherwise inherit these
    // paths.
    qunsetenv("VANTOR_VIRTUAL_USB");
    qunsetenv("VANTOR_VIRTUAL_UDISK");
}

void HotkeysLogTest::ctrlWWithoutInfoIniChangesThisRunOnly() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // The run starts with the image in the program folder, so the first Ctrl+W must lead to the
    // cache folder and the second back again.
    QCOMPARE(TempImagePath.get(), sandbox.programFolder() + "/Finger.bmp");
    Press(ui, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(TempPathMode.load(), 0);
    QCOMPARE(TempImagePath.get(), sandbox.cacheFolder() + "/Finger.bmp");
    // Switching the path must not create the settings file; without one the choice is kept in
    // memory only.
    QVERIFY(!QFile::exists(sandbox.programFolder() + "/info.ini"));
    Press(ui, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); // Shift does not matter
    QCOMPARE(TempImagePath.get(), sandbox.programFolder() + "/Finger.bmp");
    QCOMPARE(ui.questions->messageTexts(),
             QStringList({QString::fromUtf8("设置临时图像路径为：默认路径C"),
                          QString::fromUtf8("设置临时图像路径为：当前EXE文件夹")}));
    QCOMPARE(ui.questions->messages[0].title, QString::fromUtf8("<特殊功能>"));
    QVERIFY(ui.questions->messages[0].icon == pb::MessageIcon::None);
}

void HotkeysLogTest::ctrlWWithInfoIniSaves() {
    Sandbox sandbox;
    // The file has to exist before the dialog is built and starts with 1, so a single Ctrl+W must
    // leave 0 in it.
    sandbox.writeIni("[UserSetting]\nTempBmpPath=1\n");
    DialogUnderTest ui;
    Press(ui, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(sandbox.readIni().contains("TempBmpPath=0"));
}

void HotkeysLogTest::helpText() {
    Sandbox sandbox;
    DialogUnderTest ui;
    Press(ui, Qt::Key_H, Qt::ControlModifier); // Ctrl+H alone does nothing
    QVERIFY(ui.questions->messages.empty());
    Press(ui, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ui.questions->messages.size(), size_t(1));
    // The fixed thirteen lines, then one line for each shortcut of the tool windows.
    const auto tools = pb::ToolShortcutTable();
    const QStringList lines = ui.questions->messages[0].text.split("\r\n");
    QCOMPARE(lines.size(), 13 + static_cast<int>(tools.size()));
    QCOMPARE(lines.first(), QString::fromUtf8("1 : 打开/关闭 设备打开状态标志"));
    // The frame monitor's key, in the interface's language (English in the tests).
    QCOMPARE(lines[11], QString("Ctrl + M : open the frame monitor"));
    QCOMPARE(lines[12], QString::fromUtf8("Ctrl + Alt + 1 : 显示当前每枚指纹特征大小."));
    QCOMPARE(lines[13], QString::fromUtf8("Ctrl + O : Connect…"));
    QVERIFY(lines.contains(QString::fromUtf8("Ctrl + K : Command console…")));

    // In Chinese the monitor's and the tool lines follow the interface's language; the rest of
    // the fixed text stays.
    Choose(*ui.dialog, 1056, 0);
    Press(ui, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ui.questions->messages.size(), size_t(2));
    const QStringList chinese = ui.questions->messages[1].text.split("\r\n");
    QCOMPARE(chinese.mid(0, 11), lines.mid(0, 11));
    QCOMPARE(chinese.value(11), QString::fromUtf8("Ctrl + M : 打开帧监视器"));
    QCOMPARE(chinese.value(12), lines[12]);
    QVERIFY(chinese.contains(QString::fromUtf8("Ctrl + K : 命令控制台…")));
}

void HotkeysLogTest::logEntriesOfASession() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // This text and the one after the second Ctrl+R must be missing from the log, as must the
    // message boxes of Ctrl+R itself.
    ui->ShowInfo("before logging", 1);
    Press(ui, Qt::Key_R, Qt::ControlModifier);
    // The day is taken before the first entry is written, so an entry can carry this date or, past
    // midnight, the next one.
    const QDate day = QDate::currentDate();
    ui->ShowInfo("first", 1);
    // The dialog still uses English here, so the second text is logged. After the switch to
    // Chinese the same call logs its first text.
    ui->ShowMessage(QString::fromUtf8("中文"), "two\r\nlines", 0);
    Choose(*ui.dialog, 1056, 0); // Chinese
    ui->ShowMessage(QString::fromUtf8("中文"), "english", 1);
    Click(*ui.dialog, 1); // Open Device without any module fails (after the serial question)
    Press(ui, Qt::Key_R, Qt::ControlModifier);
    ui->ShowInfo("after logging", 1);
    QString path = pb::LogFilePath(day);
    if (!QFile::exists(path)) // the session crossed midnight
        path = pb::LogFilePath(day.addDays(1));
    const QString log = QString::fromUtf8(ReadFile(path));
    // An entry is a line break, a date and time in brackets, then text ending in a line break. The
    // text may span lines, so it runs as far as the next header or the end of the file. The
    // lookahead leaves that header's line break to the next match.
    const QRegularExpression entry(R"(\n\[(\d{6}) (\d{6})\]: (.*?\n)(?=\n\[\d{6} \d{6}\]: |\z))",
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList texts;
    auto matches = entry.globalMatch(log);
    qsizetype covered = 0;
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Each match must begin where the previous one ended, so stray bytes between entries are
        // noticed.
        QCOMPARE(match.capturedStart(), covered);
        covered = match.capturedEnd();
        QVERIFY(match.captured(1) == day.toString("yyMMdd") ||
                match.captured(1) == day.addDays(1).toString("yyMMdd"));
        texts << match.captured(3);
    }
    QCOMPARE(covered, log.size()); // nothing but entries
    // Each text gets one closing line break and keeps its inner \r\n. The Open Device failure is
    // logged in English although the dialog is set to Chinese.
    QCOMPARE(texts, QStringList({"first\n", "two\r\nlines\n", QString::fromUtf8("中文\n"),
                                 "Open device Fail. ×\r\nPlease check the DevType, Address "
                                 "and Password!\n"}));
    QVERIFY(!log.contains("5A3C9E71"));
    QFileInfo folder(sandbox.stateFolder());
    // Neither the group nor others may read the folder that holds the log.
    QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

// The file name and the entry's stamp both come from the time passed in, so two moments two
// seconds apart, on either side of midnight, land in different files. No dialog is needed.
void HotkeysLogTest::dayChangeStartsANewFile() {
    Sandbox sandbox;
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 59, 59));
    const QDateTime early(QDate(2027, 1, 1), QTime(0, 0, 1));
    QCOMPARE(pb::AppendLogAt("last of the year\n", late), 0);
    QCOMPARE(pb::AppendLogAt("first of the next\n", early), 0);
    // The whole file is compared, so the later entry must not have leaked into the earlier day's
    // file.
    QCOMPARE(ReadFile(sandbox.stateFolder() + "/VTDemo_261231.txt"),
             QByteArray("\n[261231 235959]: last of the year\n"));
    QCOMPARE(ReadFile(sandbox.stateFolder() + "/VTDemo_270101.txt"),
             QByteArray("\n[270101 000001]: first of the next\n"));
}

void HotkeysLogTest::longTextIsCutAtACharacter() {
    // The single-byte letter in front shifts the three-byte characters, so character ends fall at
    // 1 + 3n bytes: 681 characters end at 2044 and one more would end at 2047.
    const QString text = QString("a") + QString::fromUtf8("中").repeated(1000); // 3001 bytes
    const QByteArray line = pb::LogLine(text);
    // The limit covers the text; the closing line break may come on top of it.
    QVERIFY(line.size() <= pb::kLogLineLimit + 1);
    QVERIFY(line.endsWith('\n'));
    // chopped removes the line break. A character cut in half would decode to a replacement
    // character and make the comparison fail.
    QCOMPARE(QString::fromUtf8(line.chopped(1)), text.left(1 + 681)); // 1 + 681 * 3 = 2044
    QCOMPARE(pb::LogLine("short"), QByteArray("short\n"));
}

void HotkeysLogTest::unwritableLogFolderLosesTheEntryOnly() {
    Sandbox sandbox;
    QFile blocker(sandbox.path("state"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
    blocker.close();
    DialogUnderTest ui;
    ui->LogEnabled = true;
    QCOMPARE(AppendLog("lost\n"), -1);
    ui->ShowInfo("still shown", 1);
    QCOMPARE(ui->ControlText(1010), QString("still shown"));
    ui->LogEnabled = false;
}

// Creates the application object that widgets need and runs the private slots. The .moc include
// below is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(HotkeysLogTest)
#include "tst_hotkeys_log.moc"
