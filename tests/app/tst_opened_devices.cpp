// Opening, selecting and closing modules against real virtual module processes.
#include "app_fixture.h"

#include "shell/program_state.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

namespace {

// Compared whole with field 1010, so the sign, the line break and the punctuation all count.
const QString kOpenFail =
    QString::fromUtf8("Open device Fail. ×\r\nPlease check the DevType, Address and Password!");
// A module that answers the check and refuses the password is told apart.
const QString kPasswordRefused =
    QString::fromUtf8("Open device Fail. ×\r\nThe module answered, but refused the password. "
                      "Please check the Password!");

// The English hardware text as the module's own status line describes it.
QString ExpectedEnglishStart(VirtualModule &module) {
    const QString status = module.control("status");
    // The pattern needs a space before the name, so "level" matches in " level=3" and not at the
    // tail of a longer name. The value runs to the next whitespace, here "3". A field that is
    // absent gives an empty string and leaves a gap in the expected text.
    auto field = [&](const char *name) {
        return QRegularExpression(QString(" %1=(\\S+)").arg(name)).match(status).captured(1);
    };
    // Only the first lines of the hardware text are built, which is why the caller uses
    // startsWith. The status gives the address as bare digits, since 0x is put in front here.
    return QString("DataBaseSize: %1\r\nSecureLevel:  %2\r\nAddress:    0x%3\r\n")
        .arg(field("capacity"), field("level"), field("address"));
}

// A macro and not a function, because QVERIFY2 returns from the function it is expanded in: a
// module that does not start has to end the test slot itself. The variable arguments are needed
// since the preprocessor splits a braced option list at its commas.
#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

// Lists the entries of box 1036 from top to bottom. Tests compare the whole list, so order,
// duplicates and leftovers are checked as well as presence.
QStringList Names(CPrintBenchDlg &dialog) {
    QStringList names;
    for (int i = 0; i < dialog.box(1036)->count(); ++i)
        names << dialog.box(1036)->itemText(i);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row. Tests with a module start a virtual one, publish
// its paths through environment variables and click control 1 to open it, so the variables have to
// be set before that click.
class OpenedDevicesTest : public QObject {
    Q_OBJECT
  private slots:
    void detectionOrder_data();
    void detectionOrder();
    void serialFoundAt19200AfterFasterRatesFail();
    void wrongPasswordFails();
    void passwordAndAddressTexts_data();
    void passwordAndAddressTexts();
    void closingTheSecondOfThree();
    void reopeningTheSameNameReplacesTheRecord();
    void languageSwitchKeepsTheDevice();
    void unknownDeviceType();
    void hardwareInfoThatCannotBeRead();
};

// The module offers all three links in each row; the two flags decide which of them the program is
// told about. A COM port is set in every row too, so a count of 0 questions shows that the search
// ended before COM.
void OpenedDevicesTest::detectionOrder_data() {
    QTest::addColumn<bool>("usb");
    QTest::addColumn<bool>("udisk");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("comQuestions");
    QTest::newRow("USB before UDisk and COM") << true << true << "USB_No.0" << 0;
    QTest::newRow("UDisk before COM") << false << true << "UDisk_No.0" << 0;
    QTest::newRow("COM last") << false << false << "Dev_COM2" << 1;
}

void OpenedDevicesTest::detectionOrder() {
    REQUIRE_VMODULE();
    QFETCH(bool, usb);
    QFETCH(bool, udisk);
    QFETCH(QString, name);
    QFETCH(int, comQuestions);
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder,
          {"--serial", folder + "/com", "--usb", folder + "/usb.sock", "--udisk",
           folder + "/udisk.sock"});
    if (usb)
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    if (udisk)
        qputenv("VANTOR_VIRTUAL_UDISK", (folder + "/udisk.sock").toUtf8());
    qputenv("VANTOR_COM2", (folder + "/com").toUtf8());
    DialogUnderTest ui;
    // The answer is a position in the port list counted from 0: 1 opens Dev_COM2 through
    // VANTOR_COM2, just as 2 opens Dev_COM3 in the next test.
    ui.questions->comAnswers = {1};
    Click(*ui.dialog, 1);
    QCOMPARE(ui.questions->comQuestions, comQuestions);
    QCOMPARE(Names(*ui.dialog), QStringList{name});
    QCOMPARE(ui->box(1036)->currentText(), name);
    QCOMPARE(
        ui->ControlText(1010),
        QString::fromUtf8("Open device %1 Success! √\r\nSensor Type: Normal Sensor").arg(name));
    QCOMPARE(ui->InfoSuccess, 1);
    QCOMPARE(ui->ControlText(1009), QString(">Connecting to %1.").arg(name));
    QVERIFY2(ui->ControlText(1008).startsWith(ExpectedEnglishStart(module)),
             qPrintable(ui->ControlText(1008)));
    QVERIFY(ui->control(2002)->isEnabled());
    QVERIFY(ui->control(2001)->isEnabled());
    DeviceEntry *entry = nullptr;
    QVERIFY(ui->session().GetCurrentDevice(&entry));
    QCOMPARE(entry->libraryCapacity, 1000);
    QCOMPARE(entry->securityLevel, 3);
    // This is an index and not a size: in the settings tests a module with default options shows
    // 128 bytes, and choosing 32 bytes stores index 0.
    QCOMPARE(entry->packetSizeIndex, 2);
    QCOMPARE(entry->address, 0xFFFFFFFFu);
    QVERIFY(ui.questions->messages.empty());
}

void OpenedDevicesTest::serialFoundAt19200AfterFasterRatesFail() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder,
          {"--serial", folder + "/com3", "--baud", "2", "--usb", folder + "/u.sock"});
    qputenv("VANTOR_COM3", (folder + "/com3").toUtf8());
    DialogUnderTest ui;
    ui.questions->comAnswers = {2};
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList{"Dev_COM3"});
    DeviceEntry *entry = nullptr;
    QVERIFY((entry = ui->session().FindDevice("Dev_COM3")) != nullptr);
    // The rate is kept as a multiple of 9600: 2 x 9600 = 19200, the value both rate boxes show
    // below.
    QCOMPARE(entry->baudMultiplier, 2);
    QCOMPARE(entry->portNumber, 3);
    QCOMPARE(ui->box(1052)->currentText(), QString("19200"));
    QCOMPARE(ui->box(1067)->currentText(), QString("19200"));
    QCOMPARE(ui->box(1040)->currentText(), QString("COM"));
    // COM modules may change baud and packet size.
    QVERIFY(ui->control(1067)->isEnabled());
    QVERIFY(ui->control(1068)->isEnabled());
    // The device type stays COM: the next open asks for the port again although a USB module
    // has appeared meanwhile; the link of the first record was closed, so the port opens again.
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/u.sock").toUtf8());
    // The answer is supplied again for the second open; the counter is not reset, so 2 means one
    // question per open.
    ui.questions->comAnswers = {2};
    Click(*ui.dialog, 1);
    QCOMPARE(ui.questions->comQuestions, 2);
    QCOMPARE(Names(*ui.dialog), QStringList{"Dev_COM3"});
    QCOMPARE(ui->ControlText(1010).left(24), QString::fromUtf8("Open device Dev_COM3 Suc"));
}

void OpenedDevicesTest::wrongPasswordFails() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock", "--password", "01020304"});
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QCOMPARE(ui->ControlText(1010), kPasswordRefused);
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(ui.questions->messageTexts(), QStringList{kPasswordRefused});
    QCOMPARE(Names(*ui.dialog), QStringList());
    QCOMPARE(ui->box(1040)->currentIndex(), 0);
    QVERIFY(!ui->control(2002)->isEnabled());
    // The configured password opens it: the setting comes from the environment.
    qputenv("PRINTBENCH_PASSWORD", "01020304");
    // A new dialog is needed because the variable was set after the first one was built; field
    // 1043 shows that the value is taken over before the click.
    DialogUnderTest configured;
    QCOMPARE(configured->controlAs<QLineEdit>(1043)->text(), QString("01020304"));
    Click(*configured.dialog, 1);
    QCOMPARE(Names(*configured.dialog), QStringList{"USB_No.0"});
    // The variable belongs to the process, so leaving it set would give later dialogs this
    // password.
    qunsetenv("PRINTBENCH_PASSWORD");
}

// Each row lists the message boxes in the order expected. Both texts need 8 characters, and a
// wrong length gives one message only. A letter past F is reported once per field as bad hex and
// then once for the pair, while the hyphen in the last row leads straight to the final message.
void OpenedDevicesTest::passwordAndAddressTexts_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("messages");
    const QString size = QString::fromUtf8("Password or Address size error! It should be 8 ×");
    const QString invalid = QString::fromUtf8("Invalid password or address! Please input again. ×");
    const QString hex = "please input a valid hex data!";
    QTest::newRow("7 characters") << "5A3C9E7"
                                  << "FFFFFFFF" << QStringList{size};
    QTest::newRow("empty address") << "5A3C9E71"
                                   << "" << QStringList{size};
    QTest::newRow("letter beyond F") << "5A3C9E7G"
                                     << "FFFFFFFF" << QStringList{hex, invalid};
    // Two hex messages before the single final one show that the address is still converted after
    // the password has failed.
    QTest::newRow("both with letters") << "5A3C9E7G"
                                       << "FFFFFFFz" << QStringList{hex, hex, invalid};
    QTest::newRow("other character") << "5A3C9E7-"
                                     << "FFFFFFFF" << QStringList{invalid};
}

void OpenedDevicesTest::passwordAndAddressTexts() {
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QStringList, messages);
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->controlAs<QLineEdit>(1043)->setText(password);
    ui->controlAs<QLineEdit>(1044)->setText(address);
    // A known text is put into field 1010 so that the last check can prove it was not touched:
    // these errors speak through message boxes only.
    ui->ShowInfo("unchanged", 1);
    Click(*ui.dialog, 1);
    QCOMPARE(ui.questions->messageTexts(), messages);
    QCOMPARE(ui.questions->comQuestions, 0); // stopped before any detection
    QCOMPARE(ui->ControlText(1010), QString("unchanged"));
}

void OpenedDevicesTest::closingTheSecondOfThree() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule first, second;
    const QString a = sandbox.path("vmA"), b = sandbox.path("vmB");
    START(first, a, {"--usb", a + "/usb.sock", "--udisk", a + "/udisk.sock"});
    // The capacity of 300 tells this module from the first, which reports the default 1000, when
    // the hardware text is compared.
    START(second, b, {"--usb", b + "/usb.sock", "--capacity", "300"});
    // The variable takes several sockets separated by colons, and the position in the list becomes
    // the number in the name: the second path is USB_No.1.
    qputenv("VANTOR_VIRTUAL_USB", (a + "/usb.sock:" + b + "/usb.sock").toUtf8());
    qputenv("VANTOR_VIRTUAL_UDISK", (a + "/udisk.sock").toUtf8());
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    ui->box(1042)->setCurrentIndex(1); // device id 1: the second USB module
    Click(*ui.dialog, 1);
    ui->box(1042)->setCurrentIndex(0);
    ui->box(1040)->setCurrentIndex(2); // UDisk
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList({"USB_No.0", "USB_No.1", "UDisk_No.0"}));
    QCOMPARE(int(ui->session().devices().size()), 3);
    Choose(*ui.dialog, 1036, 1);
    QVERIFY(ui->ControlText(1008).startsWith("DataBaseSize: 300\r\n"));

    Click(*ui.dialog, 1057);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Close device USB_No.1 Success! √"));
    QCOMPARE(Names(*ui.dialog), QStringList({"USB_No.0", "UDisk_No.0"}));
    // The entry after the closed one moves up to its position and becomes the selection, and its
    // record is what fields 1008, 1009 and box 1040 now show.
    QCOMPARE(ui->box(1036)->currentText(), QString("UDisk_No.0"));
    QCOMPARE(ui->ControlText(1009), QString(">Connecting to UDisk_No.0."));
    QVERIFY(ui->ControlText(1008).startsWith("DataBaseSize: 1000\r\n"));
    QCOMPARE(int(ui->session().devices().size()), 2);
    QCOMPARE(ui->session().FindDevice("USB_No.1"), static_cast<DeviceEntry *>(nullptr));
    QCOMPARE(ui->box(1040)->currentIndex(), 2); // the selection's values are shown

    Click(*ui.dialog, 1057); // the last entry closed: the one before it is selected
    QCOMPARE(ui->box(1036)->currentText(), QString("USB_No.0"));
    // Closing the last device leaves both texts standing, unlike the first close, which replaced
    // them with those of the new selection; they are saved here to be compared afterwards.
    const QString info = ui->ControlText(1008), connection = ui->ControlText(1009);
    Click(*ui.dialog, 1057);
    QCOMPARE(Names(*ui.dialog), QStringList());
    QVERIFY(!ui->control(2002)->isEnabled());
    QVERIFY(!ui->control(1057)->isEnabled());
    QCOMPARE(ui->ControlText(1008), info);
    QCOMPARE(ui->ControlText(1009), connection);
    // Close with nothing selected (made reachable with Ctrl+1).
    QTest::keyClick(ui.dialog.get(), Qt::Key_1, Qt::ControlModifier);
    Click(*ui.dialog, 1057);
    const QString none = QString::fromUtf8("Close device failed. ×\r\nPlease select a device to "
                                           "close or you not have an opened device.");
    QCOMPARE(ui->ControlText(1010), none);
    QCOMPARE(ui.questions->messageTexts().last(), none);
}

void OpenedDevicesTest::reopeningTheSameNameReplacesTheRecord() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList{"USB_No.0"});
    QCOMPARE(int(ui->session().devices().size()), 1);
    // The module goes away: the old record is closed first, the failed open lists nothing.
    module.stop();
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList());
    QCOMPARE(int(ui->session().devices().size()), 0);
    QCOMPARE(ui->ControlText(1010), kOpenFail);
}

void OpenedDevicesTest::languageSwitchKeepsTheDevice() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    sandbox.writeIni("[UserInfo]\nTitle=Bench\n");
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    DeviceEntry *entry = nullptr;
    // The record holds the hardware text in both languages, so each switch below is compared with
    // the stored text and not with a new answer from the module.
    QVERIFY(ui->session().GetCurrentDevice(&entry));
    Choose(*ui.dialog, 1056, 0);
    QCOMPARE(ui->ControlText(1009), QString::fromUtf8(">正在与 USB_No.0 通讯"));
    QCOMPARE(ui->ControlText(1008), entry->infoChinese);
    QVERIFY(
        entry->infoChinese.startsWith(QString::fromUtf8("指纹库大小: 1000\r\n安全等级: 3\r\n")));
    QCOMPARE(ui->windowTitle(), QString("Bench")); // the settings' title wins in both languages
    Choose(*ui.dialog, 1056, 1);
    QCOMPARE(ui->ControlText(1009), QString(">Connectint to USB_No.0"));
    QCOMPARE(ui->ControlText(1008), entry->infoEnglish);
}

void OpenedDevicesTest::unknownDeviceType() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    DialogUnderTest ui;
    ui->box(1040)->setCurrentIndex(-1); // the hidden device-type box shows nothing
    Click(*ui.dialog, 1);
    const QString unknown = QString::fromUtf8("Unknown Device Type! ×");
    QCOMPARE(ui->ControlText(1010), unknown);
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(ui.questions->messageTexts(), QStringList{unknown});
    QCOMPARE(Names(*ui.dialog), QStringList());
}

void OpenedDevicesTest::hardwareInfoThatCannotBeRead() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    // The failure is armed and confirmed before the dialog opens the module, so it is in force
    // when the hardware information is read.
    QVERIFY(module.control("fail 16 1").startsWith("ok"));
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    // Still added, with empty texts and the values behind the never-set indices.
    QCOMPARE(Names(*ui.dialog), QStringList{"USB_No.0"});
    DeviceEntry *entry = nullptr;
    QVERIFY(ui->session().GetCurrentDevice(&entry));
    QCOMPARE(entry->infoEnglish, QString());
    QCOMPARE(entry->infoChinese, QString());
    QCOMPARE(entry->libraryCapacity, 0);
    QCOMPARE(entry->packetSizeIndex, -1);
    // A level is its index plus 1, as index 2 for level 3 in the settings tests shows; the unset
    // index -1 therefore gives 0.
    QCOMPARE(entry->securityLevel, 0);
    QCOMPARE(entry->baudMultiplier, 1);
    QCOMPARE(ui->ControlText(1008), QString());
    QCOMPARE(ui->InfoSuccess, 1);
}

// Creates the application object the widgets need before running the slots. The .moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(OpenedDevicesTest)
#include "tst_opened_devices.moc"
