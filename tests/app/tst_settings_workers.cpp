// Module settings, the sensor type and the operation frame with its workers.
#include "app_fixture.h"

#include "shell/ini_file.h"
#include "shell/program_state.h"
#include "tools/hardware_info.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTest>
#include <array>
#include <chrono>
#include <thread>

using namespace pbtest;

namespace {

#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

// Asks the module itself, so tests can tell a setting that reached it from one shown only in the
// dialog. A field that is absent gives an empty string.
QString StatusField(VirtualModule &module, const char *name) {
    return QRegularExpression(QString(" %1=(\\S+)").arg(name))
        .match(module.control("status"))
        .captured(1);
}

// Opens the module of the folder as USB (serial = false) or as Dev_COM1.
void OpenModule(DialogUnderTest &ui, const QString &folder, bool serial) {
    OpenFolderModule(ui, folder, serial);
    QCOMPARE(ui->box(1036)->count(), 1);
}

// A worker procedure that waits for a finger until it is stopped.
struct FingerWait {
    // The worker thread writes these and the test thread reads them, hence the atomics; gateOpen
    // goes the other way.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> attempts{0};
    std::atomic<bool> stopped{false};
    // While closed, the worker holds after each attempt before it looks at the stop request.
    std::atomic<bool> gateOpen{true};
    // The returned procedure keeps a pointer to this object, so a test has to let the worker
    // finish before the object goes out of scope.
    pb::OperationFrame::Procedure procedure() {
        return
            [this](pb::ModuleLink &link, pb::WorkerRun &run) -> std::optional<pb::OperationResult> {
                started = true;
                int result = 2;
                // Result 2 means that no finger is there yet. The stop request is tested before
                // each library call, so once it is set no further call goes to the module.
                while (!run.stopRequested() &&
                       (result = PSGetImage(link.handle(), link.address())) == 2) {
                    ++attempts;
                    // The gate ignores the stop request, so a test can hold a cancelled worker
                    // inside its operation for as long as it needs. A closed gate must be opened
                    // again, or the worker never ends.
                    while (!gateOpen)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // The request is read again because the loop also ends when the library returns
                // something other than 2. It is stored before finished is set, so a test that sees
                // finished also sees the right value of stopped.
                stopped = run.stopRequested();
                finished = true;
                // No result means no text, which keeps the cancel message in place.
                if (stopped)
                    return std::nullopt;
                return pb::OperationResult::Same(QString("ended with %1").arg(result), result == 0);
            };
    }
};

} // namespace

class SettingsWorkersTest : public QObject {
    Q_OBJECT
  private slots:
    void informationPage_data();
    void informationPage();
    void securityLevelChange();
    void failedChangeRestoresTheBox();
    void serialBaudAndPacketSize();
    void settingWithoutDevice();
    void moduleThatDisappears();
    void sensorTypes_data();
    void sensorTypes();
    void cancelDuringWorker_data();
    void cancelDuringWorker();
    void cancelWithoutOperation();
    void oneWorkerAtATime();
    void comPortThatCannotBeReopened();
    void workerWithoutDevice();
};

void SettingsWorkersTest::informationPage_data() {
    QTest::addColumn<QByteArray>("patch"); // offset, bytes... pairs as "off:hex;"
    QTest::addColumn<QStringList>("englishLines");
    QTest::addColumn<QList<int>>("indices"); // baud, packet, level
    // Numbers on the page are stored high byte first: 03E8 at offset 4 gives 1000 and 0003 at
    // offset 6 gives level 3, which is index 2. The baud field holds a multiple of 9600, so 0006
    // is 57600 at index 3 and 000C in the last row is 115200 at index 4.
    QTest::newRow("example page") << QByteArray("4:03E8;6:0003;8:FFFFFFFF;12:0002;14:0006")
                                  << QStringList{"DataBaseSize: 1000", "SecureLevel:  3",
                                                 "Address:    0xFFFFFFFF"}
                                  << QList<int>{3, 2, 2};
    // 3 x 9600 = 28800 has no entry in the rate table, so the index falls back to 0. The address
    // is printed with all eight digits, leading zero included.
    QTest::newRow("baud field 3 is not in the table")
        << QByteArray("4:0078;6:0005;8:0A0B0C0D;12:0000;14:0003")
        << QStringList{"DataBaseSize: 120", "SecureLevel:  5", "Address:    0x0A0B0C0D"}
        << QList<int>{0, 0, 4};
    // Six characters at offset 28 are followed by two zero bytes before the next text at 36, and
    // the product number has to end at ABCDEF. Fields the row does not patch stay 0.
    QTest::newRow("model with two zero bytes")
        << QByteArray("6:0001;14:000C;28:414243444546;36:56312E3030303030;52:53454E534F52")
        << QStringList{"DataBaseSize: 0",      "SecureLevel:  1",          "Address:    0x00000000",
                       "ProductSN:    ABCDEF", "SoftwareVersion:V1.00000", "SensorName:   SENSOR"}
        << QList<int>{4, 0, 0};
}

void SettingsWorkersTest::informationPage() {
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, englishLines);
    QFETCH(QList<int>, indices);
    std::array<unsigned char, 512> page{};
    // A part such as 4:03E8 writes 03 to byte 4 and E8 to byte 5. A row must not end with a
    // semicolon, as an empty part has no second piece, and its bytes have to fit within the 512 of
    // the page.
    for (const QByteArray &part : patch.split(';')) {
        const QList<QByteArray> pieces = part.split(':');
        const QByteArray bytes = QByteArray::fromHex(pieces[1]);
        std::copy(bytes.begin(), bytes.end(), page.begin() + pieces[0].toInt());
    }
    const pb::HardwareInfo info = pb::ParseInformationPage(page.data());
    const QStringList lines = info.english.split("\r\n");
    QCOMPARE(lines.size(), 7); // six lines, each ended
    QCOMPARE(lines.last(), QString());
    // Only the lines a row names are compared, so the first two rows leave the last three lines
    // open.
    QCOMPARE(lines.mid(0, englishLines.size()), englishLines);
    QCOMPARE(info.chinese.split("\r\n").size(), 7);
    QVERIFY(info.chinese.startsWith(QString::fromUtf8("指纹库大小: ")));
    QCOMPARE(QList<int>({info.baudSettingIndex, info.packetSizeIndex, info.securityLevelIndex}),
             indices);
}

void SettingsWorkersTest::securityLevelChange() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    DialogUnderTest ui;
    OpenModule(ui, folder, false);
    QCOMPARE(ui->box(1069)->currentText(), QString("3"));
    QVERIFY(!ui->control(1067)->isEnabled()); // USB: level only
    // Entry 4 is level 5, since the entries count from 0 and the levels from 1.
    Choose(*ui.dialog, 1069, 4);
    QCOMPARE(ui->ControlText(1010),
             QString("Set the security level of success!\r\nCurrent secure level: 5  (3->5)"));
    QCOMPARE(StatusField(module, "level"), QString("5"));
    DeviceEntry *entry = nullptr;
    ui->session().GetCurrentDevice(&entry);
    QCOMPARE(entry->securityLevel, 5);
    QVERIFY(entry->infoEnglish.contains("SecureLevel:  5\r\n"));
    QCOMPARE(ui->ControlText(1008), entry->infoEnglish);
    QVERIFY(ui->control(2002)->isEnabled());
}

void SettingsWorkersTest::failedChangeRestoresTheBox() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    DialogUnderTest ui;
    OpenModule(ui, folder, false);
    DeviceEntry *entry = nullptr;
    ui->session().GetCurrentDevice(&entry);
    const QString infoBefore = entry->infoEnglish;
    QVERIFY(module.control("fail 0e 1").startsWith("ok"));
    Choose(*ui.dialog, 1069, 4);
    QCOMPARE(ui->ControlText(1010), QString("Set the security level of failure."));
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(ui->box(1069)->currentText(), QString("3"));
    QCOMPARE(entry->securityLevel, 3);
    QCOMPARE(entry->infoEnglish, infoBefore);
    QCOMPARE(StatusField(module, "level"), QString("3"));
}

void SettingsWorkersTest::serialBaudAndPacketSize() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--serial", folder + "/com"});
    DialogUnderTest ui;
    OpenModule(ui, folder, true);
    QCOMPARE(ui->box(1067)->currentText(), QString("57600"));
    // Entry 4 is 115200, kept in the record as 12 because 12 x 9600 = 115200. Box 1052 has to
    // follow the change too.
    Choose(*ui.dialog, 1067, 4);
    QCOMPARE(ui->ControlText(1010),
             QString("Baud rate setting success!\r\nCurrent Baudrate: 115200  (57600->115200)"));
    QCOMPARE(StatusField(module, "baud"), QString("115200"));
    DeviceEntry *entry = nullptr;
    ui->session().GetCurrentDevice(&entry);
    QCOMPARE(entry->baudMultiplier, 12);
    QCOMPARE(ui->box(1052)->currentText(), QString("115200"));
    // The re-read at the new rate worked, so the record's text is the module's again.
    QVERIFY(entry->infoEnglish.startsWith("DataBaseSize: 1000\r\n"));

    QCOMPARE(ui->box(1068)->currentText(), QString("128 Bytes"));
    Choose(*ui.dialog, 1068, 0);
    QCOMPARE(ui->ControlText(1010),
             QString("Set packet size success!\r\nCurrent packet size: 32  (128->32)"));
    QCOMPARE(StatusField(module, "packet"), QString("32"));
    QCOMPARE(entry->packetSizeIndex, 0);
    // The next operation reopens the port with the saved rate and size.
    int count = -1;
    // The start values tell failures apart: -1 means the procedure did not run, -2 that it ran but
    // the library delivered no count, and 0 is the count of an empty module. RunHere is finished
    // when it returns, so the count can be read straight away.
    QVERIFY(ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        count = -2;
        PSTemplateNum(link.handle(), link.address(), &count);
        return std::optional<pb::OperationResult>();
    }));
    QCOMPARE(count, 0);
}

void SettingsWorkersTest::settingWithoutDevice() {
    Sandbox sandbox;
    DialogUnderTest ui;
    QTest::keyClick(ui.dialog.get(), Qt::Key_1, Qt::ControlModifier); // everything enabled
    ui->box(1069)->setCurrentIndex(2);
    // ReadBoxes records entry 2 as the value in force, so the failed choice of entry 0 has
    // something to return to.
    ui->ReadBoxes();
    Choose(*ui.dialog, 1069, 0);
    QCOMPARE(ui->ControlText(1010), QString("Set the security level of failure."));
    QCOMPARE(ui->box(1069)->currentIndex(), 2);
}

void SettingsWorkersTest::moduleThatDisappears() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    DialogUnderTest ui;
    OpenModule(ui, folder, false);
    // The process is stopped after the open, so the dialog still lists a device that no longer
    // answers. Changing a setting fails, but closing has to work without the module.
    module.stop();
    Choose(*ui.dialog, 1069, 0);
    QCOMPARE(ui->ControlText(1010), QString("Set the security level of failure."));
    QCOMPARE(ui->box(1069)->currentText(), QString("3"));
    QVERIFY(ui->control(2002)->isEnabled()); // the dialog goes on
    Click(*ui.dialog, 1057);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("Close device USB_No.0 Success! √"));
}

// Presses and buffers are separate counts: TYPE2 takes 6 presses but fills 3 buffers, while the
// others use one buffer per press. Only TYPE1 turns on enrollCapture.
void SettingsWorkersTest::sensorTypes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("buffers");
    QTest::addColumn<int>("enrollCapture");
    QTest::newRow("Normal Sensor") << 0 << 512 << 2 << 2 << 0;
    QTest::newRow("AES1711") << 1 << 1024 << 4 << 4 << 0;
    QTest::newRow("TYPE1") << 2 << 512 << 2 << 2 << 1;
    QTest::newRow("TYPE2") << 3 << 1024 << 6 << 3 << 0;
}

void SettingsWorkersTest::sensorTypes() {
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(int, presses);
    QFETCH(int, buffers);
    QFETCH(int, enrollCapture);
    Sandbox sandbox;
    // The file has to exist beforehand, since saving never creates it and the restart below would
    // find nothing.
    sandbox.writeIni("[UserSetting]\nSensorType=1\n");
    DialogUnderTest ui;
    Choose(*ui.dialog, 1076, index);
    int libraryLength = 0;
    PSGetCharLen(&libraryLength);
    QCOMPARE(libraryLength, length);
    QCOMPARE(ui->session().sensorSettings().TemplateCharLength, length);
    QCOMPARE(ui->session().sensorSettings().EnrollCaptureCount, presses);
    QCOMPARE(ui->session().sensorSettings().EnrollBufferCount, buffers);
    QCOMPARE(ui->session().sensorSettings().UseEnrollCapture, enrollCapture);
    const pb::IniFile ini(sandbox.programFolder() + "/info.ini");
    QCOMPARE(ini.readInt("UserSetting", "SensorType", -1), index);
    DialogUnderTest restarted; // restored at the next start
    QCOMPARE(restarted->box(1076)->currentIndex(), index);
}

void SettingsWorkersTest::cancelDuringWorker_data() {
    QTest::addColumn<bool>("serial");
    QTest::newRow("USB") << false;
    QTest::newRow("COM") << true;
}

void SettingsWorkersTest::cancelDuringWorker() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder,
          {serial ? "--serial" : "--usb", folder + (serial ? "/com" : "/usb.sock")});
    // With auto off the module waits without a finger, so the worker can only be ended by Cancel.
    QVERIFY(module.control("auto off").startsWith("ok"));
    DialogUnderTest ui;
    OpenModule(ui, folder, serial);
    FingerWait wait;
    QVERIFY(ui->session().Operations().StartWorker(wait.procedure()));
    QCOMPARE(ui->session().StopFlag(), false);
    QTRY_VERIFY(wait.attempts.load() > 0);
    // While it runs only Cancel is enabled, and Space is ignored.
    QTRY_VERIFY(!ui->control(2002)->isEnabled());
    QVERIFY(ui->control(2001)->isEnabled());
    QVERIFY(!ui->control(1)->isEnabled());
    Click(*ui.dialog, 2001);
    QCOMPARE(ui->ControlText(1010), QString("The operation was canceled."));
    QCOMPARE(ui->InfoSuccess, 1);
    QVERIFY(ui->control(2002)->isEnabled()); // at once, before the worker has stopped
    // Cancel frees the controls first and the worker ends on its own thread, so the test has to
    // wait before it looks at finished or opens another link.
    QTRY_VERIFY(!ui->session().Operations().busy());
    QVERIFY(wait.finished);
    QCOMPARE(ui->ControlText(1010), QString("The operation was canceled.")); // nothing after it
    // The worker's link is closed: the port (or socket) works for the next operation.
    int count = -1;
    QVERIFY(ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        PSTemplateNum(link.handle(), link.address(), &count);
        return std::optional<pb::OperationResult>();
    }));
    QCOMPARE(count, 0);
}

void SettingsWorkersTest::cancelWithoutOperation() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    DialogUnderTest ui;
    OpenModule(ui, folder, false);
    Choose(*ui.dialog, 1056, 0);
    Click(*ui.dialog, 2001);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("操作被取消!"));
    // Cancel raises the flag even with nothing running; a successful StartWorker lowers it, as the
    // cancel test shows.
    QCOMPARE(ui->session().StopFlag(), true);
    for (int id : {2002, 2001, 1, 1069})
        QVERIFY(ui->control(id)->isEnabled());
}

void SettingsWorkersTest::oneWorkerAtATime() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    QVERIFY(module.control("auto off").startsWith("ok"));
    DialogUnderTest ui;
    OpenModule(ui, folder, false);
    FingerWait first;
    // The gate is closed before the start, so the first worker is held after its first attempt and
    // is still inside its procedure when Cancel and the second start arrive.
    first.gateOpen = false;
    QVERIFY(ui->session().Operations().StartWorker(first.procedure()));
    QTRY_VERIFY(first.attempts.load() > 0);
    Click(*ui.dialog, 2001);
    // A new operation right after Cancel: it must not talk to the module before the first
    // worker has left its last library call, and the first must not go on because StopFlag is
    // 0 again.
    std::atomic<bool> overlapped{false};
    std::atomic<bool> ran{false};
    // The finger is placed while the first worker is held. Had that worker gone on instead of
    // stopping, it would have taken the image and ended with result 0.
    QVERIFY(module.control("place 7").startsWith("ok"));
    // StartWorker accepts the second operation while the first is still held, but its procedure
    // may run only after the first has ended. The lambda works on locals by reference, which the
    // wait for busy to clear keeps valid.
    QVERIFY(ui->session().Operations().StartWorker(
        [&](pb::ModuleLink &link, pb::WorkerRun &) -> std::optional<pb::OperationResult> {
            // Taken as the very first step, so even a short overlap is caught.
            overlapped = !first.finished.load();
            ran = true;
            const int result = PSGetImage(link.handle(), link.address());
            return pb::OperationResult::Same(QString("second: %1").arg(result), result == 0);
        }));
    first.gateOpen = true; // the first looks at its stop request only now, with StopFlag 0
    QTRY_VERIFY(ran.load() && !ui->session().Operations().busy());
    QVERIFY(!overlapped);
    QVERIFY(first.stopped); // it did not take the finger meant for the second operation
    QCOMPARE(ui->ControlText(1010), QString("second: 0"));
}

void SettingsWorkersTest::comPortThatCannotBeReopened() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--serial", folder + "/com"});
    DialogUnderTest ui;
    OpenModule(ui, folder, true);
    module.stop();
    ui->ShowInfo("before", 1);
    ui->EnableControls(0, 1, 0);
    bool called = false;
    // The start itself still returns true; that the port cannot be reopened shows only afterwards.
    // The procedure is then not called, no text replaces the old one, and the controls have to be
    // usable again.
    QVERIFY(ui->session().Operations().StartWorker(
        [&](pb::ModuleLink &, pb::WorkerRun &) -> std::optional<pb::OperationResult> {
            called = true;
            return pb::OperationResult::Same("should not show", true);
        }));
    QTRY_VERIFY(!ui->session().Operations().busy());
    QVERIFY(!called);
    QCOMPARE(ui->ControlText(1010), QString("before"));
    QVERIFY(ui->control(2002)->isEnabled());
}

void SettingsWorkersTest::workerWithoutDevice() {
    Sandbox sandbox;
    DialogUnderTest ui;
    Choose(*ui.dialog, 1056, 0);
    bool called = false;
    // Without a selected device the start is refused at once: it returns false, raises the stop
    // flag and shows the error itself, so a caller has nothing left to report.
    QVERIFY(!ui->session().Operations().StartWorker(
        [&](pb::ModuleLink &, pb::WorkerRun &) -> std::optional<pb::OperationResult> {
            called = true;
            return std::nullopt;
        }));
    QVERIFY(!called);
    QCOMPARE(ui->session().StopFlag(), true);
    QCOMPARE(ui->ControlText(1010), QString::fromUtf8("未选择要操作的设备! ×"));
    QCOMPARE(ui->InfoSuccess, 0);
}

QTEST_MAIN(SettingsWorkersTest)
#include "tst_settings_workers.moc"
