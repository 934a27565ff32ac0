// The session behind the dialog: its signals as modules are opened, selected and closed, and its
// busy state across an operation, against real virtual module processes.
#include "app_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace pbtest;

namespace {

// The variadic part takes a braced option list whose commas would otherwise split it into separate
// macro arguments. QVERIFY2 returns from the enclosing function when the start fails, so this
// belongs in a test function itself, where that return ends the case with the module's error text.
#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

// Gives an empty string when no record is selected, so a comparison with an expected name fails
// normally instead of dereferencing null.
QString CurrentName(pb::BenchSession &session) {
    const DeviceEntry *current = session.currentDevice();
    return current == nullptr ? QString() : current->name;
}

} // namespace

class BenchSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void signalsFollowOpenSelectAndClose();
    void busyAcrossACancelledCapture();
    void noDeviceStartsNoWorker();
};

void BenchSessionTest::signalsFollowOpenSelectAndClose() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule first, second;
    const QString a = sandbox.path("vmA"), b = sandbox.path("vmB");
    START(first, a, {"--usb", a + "/usb.sock"});
    START(second, b, {"--usb", b + "/usb.sock", "--capacity", "300"});
    // Both sockets go into one colon-separated list, set before the first open. Their order gives
    // the device ids: the first module is 0, the second 1.
    qputenv("VANTOR_VIRTUAL_USB", (a + "/usb.sock:" + b + "/usb.sock").toUtf8());
    DialogUnderTest ui;
    pb::BenchSession &session = ui->session();
    // The spies exist before the first open and are not cleared, so the counts below are running
    // totals: two opens bring each to 2.
    QSignalSpy listed(&session, &pb::BenchSession::devicesChanged);
    QSignalSpy selected(&session, &pb::BenchSession::currentDeviceChanged);
    QCOMPARE(session.currentDevice(), static_cast<DeviceEntry *>(nullptr));

    Click(*ui.dialog, 1);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(CurrentName(session), QString("USB_No.0"));
    ui->box(1042)->setCurrentIndex(1); // device id 1: the second module
    Click(*ui.dialog, 1);
    QCOMPARE(listed.count(), 2);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(CurrentName(session), QString("USB_No.1"));
    // The 300 comes from the second module's --capacity option, which ties this record to that
    // process and not just to a name.
    QCOMPARE(session.currentDevice()->libraryCapacity, 300);

    // The operator's choice in the opened-device box selects the record.
    Choose(*ui.dialog, 1036, 0);
    // Only the selection total moves on to be checked here: 2 after the opens, 3 after this
    // choice, and still 3 when it is repeated.
    QCOMPARE(selected.count(), 3);
    QCOMPARE(CurrentName(session), QString("USB_No.0"));
    Choose(*ui.dialog, 1036, 0); // the same choice again changes nothing
    QCOMPARE(selected.count(), 3);

    // Closing the selected module drops its record; the one the box moves to is selected.
    Click(*ui.dialog, 1057);
    QCOMPARE(listed.count(), 3);
    QCOMPARE(int(session.devices().size()), 1);
    QCOMPARE(CurrentName(session), QString("USB_No.1"));
    Click(*ui.dialog, 1057);
    QCOMPARE(listed.count(), 4);
    QVERIFY(session.devices().empty());
    QCOMPARE(session.currentDevice(), static_cast<DeviceEntry *>(nullptr));
    DeviceEntry *none = nullptr;
    // With the last record gone, the lookup has to report failure as well as currentDevice() being
    // null.
    QVERIFY(!session.GetCurrentDevice(&none));
}

void BenchSessionTest::busyAcrossACancelledCapture() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    QVERIFY(module.control("auto off").startsWith("ok")); // no finger comes: the wait goes on
    DialogUnderTest ui;
    OpenFolderModule(ui, folder, false);
    pb::BenchSession &session = ui->session();
    QVERIFY(session.currentDevice() != nullptr);
    QSignalSpy busy(&session, &pb::BenchSession::busyChanged);

    Click(*ui.dialog, 2002);
    // Compared right after the click with no wait, so busy has to be announced before Click
    // returns.
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QVERIFY(session.busy());
    // Waiting for the prompt makes sure the capture has got as far as asking for a finger before
    // it is canceled.
    QTRY_COMPARE(ui->ControlText(1010), QString("Please put your finger to sensor."));
    QCOMPARE(busy.count(), 1); // still running: nothing more announced

    Click(*ui.dialog, 2001);
    // The end arrives only once the event loop has run, so this retries where the start was
    // compared directly.
    QTRY_COMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QVERIFY(!session.busy());
    QCOMPARE(ui->ControlText(1010), QString("The operation was canceled."));

    // A second operation announces busy again, and its end once.
    Click(*ui.dialog, 2002);
    // The spy still holds the first run's true and false, so this start is signal 3 and its end
    // signal 4, at index 3.
    QCOMPARE(busy.count(), 3);
    Click(*ui.dialog, 2001);
    QTRY_COMPARE(busy.count(), 4);
    QCOMPARE(busy.at(3).at(0).toBool(), false);
}

void BenchSessionTest::noDeviceStartsNoWorker() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    START(module, folder, {"--usb", folder + "/usb.sock"});
    DialogUnderTest ui;
    OpenFolderModule(ui, folder, false);
    // The module is opened and then closed, so its process is still running while the session has
    // no record to work on.
    Click(*ui.dialog, 1057);
    pb::BenchSession &session = ui->session();
    QSignalSpy busy(&session, &pb::BenchSession::busyChanged);
    bool ran = false;
    QVERIFY(!session.Operations().StartWorker([&](pb::ModuleLink &, pb::WorkerRun &) {
        ran = true;
        return std::optional<pb::OperationResult>();
    }));
    QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
    QCOMPARE(ui->InfoSuccess, 0);
    QVERIFY(!session.busy());
    // Delivers anything already queued to this thread, so that a late busy signal would be counted
    // before the zero is checked.
    QCoreApplication::processEvents();
    QCOMPARE(busy.count(), 0);
    QVERIFY(!ran);
}

QTEST_MAIN(BenchSessionTest)
#include "tst_bench_session.moc"
