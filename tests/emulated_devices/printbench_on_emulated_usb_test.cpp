// PrintBench's real dialog (offscreen) opening a module that exists only as an emulated USB
// device: Open Device counts it through libusb, opens it, checks the password and reads the
// information page over the device, which forwards to a virtual module.
// The emulated devices include glib, which must come before Qt defines its keywords.
#include "sg_module_device.h"
#include "testbed.h"
#include "usb_module_device.h"
#include "vmodule_runner.h"

#include "app_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstdlib>

using namespace pbtest;

class PrintBenchOnEmulatedUsb : public QObject {
    Q_OBJECT
  private slots:
    void openDeviceFindsTheEmulatedModule();
};

void PrintBenchOnEmulatedUsb::openDeviceFindsTheEmulatedModule() {
    emulated::Testbed &testbed = emulated::Testbed::Process();
    if (!testbed.active())
        QSKIP(qPrintable(QString::fromStdString(testbed.inactiveReason())));
    Sandbox sandbox;
    qputenv("VANTOR_USB_IDS", "0483:5720");
    qunsetenv("VANTOR_UDISK_VENDORS");
    emulated::FillSgSlots(testbed);
    emulated::VModuleRunner module;
    emulated::UsbModuleDevice device(testbed, emulated::UsbModuleLayout{}, module.usbSocket());
    QVERIFY2(device.added(), device.addError().c_str());

    DialogUnderTest ui;
    Click(*ui.dialog, 1); // Open Device
    QCOMPARE(ui->box(1036)->count(), 1);
    QCOMPARE(ui->box(1036)->currentText(), QString("USB_No.0"));
    QCOMPARE(ui->ControlText(1010),
             QString::fromUtf8("Open device USB_No.0 Success! √\r\nSensor Type: Normal Sensor"));
    QVERIFY2(ui->ControlText(1008).startsWith("DataBaseSize: 1000\r\n"),
             qPrintable(ui->ControlText(1008)));
    QVERIFY(device.claimed());
    const auto frames = device.commandFrames();
    QVERIFY(!frames.empty());
    QCOMPARE(int(frames.front()[9]), 0x13); // the password check went over the device
    QVERIFY(ui.questions->messages.empty());
    Click(*ui.dialog, 1057); // Close Device
    QCOMPARE(ui->box(1036)->count(), 0);
    const auto problems = device.problems();
    QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
}

// The testbed has to exist before libusb starts, so before the application object. The variable
// the test sets exists before umockdev's thread starts (empty, read as unset), so that setting it
// replaces a value in place instead of moving the environment under that thread's reads.
int main(int argc, char **argv) {
    ::setenv("VANTOR_USB_IDS", "", 0);
    emulated::Testbed::Process();
    emulated::VModuleRunner::binary = VMODULE_PATH;
    QApplication app(argc, argv);
    PrintBenchOnEmulatedUsb test;
    const int result = QTest::qExec(&test, argc, argv);
    emulated::Testbed::EndProcess();
    return result;
}

#include "printbench_on_emulated_usb_test.moc"
