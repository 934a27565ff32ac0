// Open Device runs its detection away from the dialog's thread: the dialog answers while the
// rates are tried, Cancel (the button or Esc) stops it before the next attempt and leaves no
// module half-opened, and the Connect dialog's list follows modules plugged in and out and
// marks the ones already open.
#include "app_fixture.h"

#include "session/module_list_watcher.h"
#include "session/module_opening.h"
#include "shell/connect_dialog.h"
#include "shell/module_discovery.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace pbtest;

namespace {

#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

const QString kCanceled = "The operation was canceled.";

QStringList Names(CPrintBenchDlg &dialog) {
    QStringList names;
    for (int i = 0; i < dialog.box(1036)->count(); ++i)
        names << dialog.box(1036)->itemText(i);
    return names;
}

QString Trying(int com, int baud) {
    return QString("Trying COM%1 at %2 baud...").arg(com).arg(baud);
}

// Watches the info area's paints; the first time it shows `trigger`, runs `action` from the
// dialog's event queue (as an operator's input would come).
class OnText : public QObject {
  public:
    OnText(CPrintBenchDlg &dialog, QString trigger, std::function<void()> action)
        : dialog_(dialog), trigger_(std::move(trigger)), action_(std::move(action)) {
        dialog.control(1010)->installEventFilter(this);
    }
    QStringList painted; // each text once, in the order first painted
    bool fired = false;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const QString text = dialog_.ControlText(1010);
        if (painted.isEmpty() || painted.last() != text)
            painted << text;
        if (!fired && text == trigger_) {
            fired = true;
            QMetaObject::invokeMethod(this, action_, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    CPrintBenchDlg &dialog_;
    QString trigger_;
    std::function<void()> action_;
};

// Records whether an event posted to it was handled, and what the info area showed then.
class Receiver : public QObject {
  public:
    explicit Receiver(CPrintBenchDlg &dialog) : dialog_(dialog) {}
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    bool handled = false;
    QString infoThen;

  protected:
    bool event(QEvent *event) override {
        if (event->type() != Type())
            return QObject::event(event);
        handled = true;
        infoThen = dialog_.ControlText(1010);
        return true;
    }

  private:
    CPrintBenchDlg &dialog_;
};

void ShowDialog(DialogUnderTest &ui) {
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
}

} // namespace

class ModuleOpeningTest : public QObject {
    Q_OBJECT
  private slots:
    void cancelStopsDetectionAtEachRate_data();
    void cancelStopsDetectionAtEachRate();
    void dialogAnswersDuringDetection();
    void refusedPasswordInBothLanguages();
    void connectMarksOpenModules();
    void portListFollowsHotPlug();
};

void ModuleOpeningTest::cancelStopsDetectionAtEachRate_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("escape");
    for (int baud : {57600, 115200, 38400, 19200, 9600})
        QTest::addRow("Cancel at %d", baud) << baud << false;
    QTest::newRow("Esc at 57600") << 57600 << true;
    QTest::newRow("Esc at 9600") << 9600 << true;
}

void ModuleOpeningTest::cancelStopsDetectionAtEachRate() {
    REQUIRE_VMODULE();
    QFETCH(int, baud);
    QFETCH(bool, escape);
    Sandbox sandbox;
    VirtualModule listed;
    VirtualModule silent;
    START(listed, sandbox.path("usb"), {"--usb", sandbox.path("usb/usb.sock")});
    // At another address the module answers no rate: every rate takes its whole wait.
    START(silent, sandbox.path("com"),
          {"--serial", sandbox.path("com/tty"), "--address", "12345678"});
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("usb/usb.sock").toUtf8());
    qputenv("VANTOR_COM2", sandbox.path("com/tty").toUtf8());
    DialogUnderTest ui;
    ShowDialog(ui);
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList{"USB_No.0"});
    Choose(*ui.dialog, 1040, kDeviceCom);
    ui.questions->comAnswers = {1};
    auto *cancel = ui->controlAs<QPushButton>(2001);
    OnText stopper(*ui.dialog, Trying(2, baud), [&] {
        if (escape)
            QTest::keyClick(ui.dialog.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    Click(*ui.dialog, 1);
    QVERIFY(stopper.fired);
    QCOMPARE(ui.questions->comQuestions, 1);
    // The rates up to the one cancelled were tried, and none after it.
    QStringList tried;
    for (const QString &text : stopper.painted)
        if (text.startsWith("Trying"))
            tried << text;
    QStringList expected;
    for (int rate : {57600, 115200, 38400, 19200, 9600}) {
        expected << Trying(2, rate);
        if (rate == baud)
            break;
    }
    QCOMPARE(tried, expected);
    QCOMPARE(ui->ControlText(1010), kCanceled);
    QVERIFY(ui.questions->messages.empty());
    // The list is as it was, and no link of the detection holds the port.
    QCOMPARE(Names(*ui.dialog), QStringList{"USB_No.0"});
    QCOMPARE(int(ui->session().devices().size()), 1);
    DeviceHandle handle = nullptr;
    QCOMPARE(PSOpenDeviceEx(&handle, kDeviceCom, 2, 6, 2, 0), 0);
    PSCloseDeviceEx(handle);
    QCOMPARE(ui->box(1040)->currentIndex(), int(kDeviceUsb));
    // The listed module still works, and Open Device works again.
    QCOMPARE(ModuleTemplateCount(ui), 0);
    QVERIFY(cancel->isEnabled());
}

void ModuleOpeningTest::dialogAnswersDuringDetection() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    START(module, sandbox.path("vm"), {"--serial", sandbox.path("vm/com"), "--baud", "1"});
    qputenv("VANTOR_COM2", sandbox.path("vm/com").toUtf8());
    DialogUnderTest ui;
    ShowDialog(ui);
    Choose(*ui.dialog, 1040, kDeviceCom);
    ui.questions->comAnswers = {1};
    Receiver receiver(*ui.dialog);
    OnText poster(*ui.dialog, Trying(2, 57600),
                  [&] { QCoreApplication::postEvent(&receiver, new QEvent(Receiver::Type())); });
    Click(*ui.dialog, 1);
    // The event posted while the first rate was tried was handled while the detection still
    // went on (the dialog showed a rate being tried), not after it.
    QVERIFY(poster.fired);
    QVERIFY(receiver.handled);
    QVERIFY2(receiver.infoThen.startsWith("Trying COM2 at"), qPrintable(receiver.infoThen));
    // The detection then went on to the rate the module answers at.
    QCOMPARE(Names(*ui.dialog), QStringList{"Dev_COM2"});
    DeviceEntry *entry = nullptr;
    QVERIFY(ui->session().GetCurrentDevice(&entry));
    QCOMPARE(entry->baudMultiplier, 1);
    QCOMPARE(ui->box(1052)->currentText(), QString("9600"));
    QVERIFY(poster.painted.contains(Trying(2, 19200)));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void ModuleOpeningTest::refusedPasswordInBothLanguages() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule refusing;
    START(refusing, sandbox.path("vm"),
          {"--usb", sandbox.path("vm/usb.sock"), "--password", "01020304"});
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("vm/usb.sock").toUtf8());
    DialogUnderTest ui;
    Choose(*ui.dialog, 1056, 0); // Chinese
    Click(*ui.dialog, 1);
    const QString chinese =
        QString::fromUtf8("打开设备失败。×\r\n模块有应答，但拒绝了密码，请检查密码!");
    QCOMPARE(ui->ControlText(1010), chinese);
    QCOMPARE(ui.questions->messageTexts(), QStringList{chinese});
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(Names(*ui.dialog), QStringList());
    // A module that does not answer at all keeps the general text, in any language.
    refusing.stop();
    VirtualModule silent;
    START(silent, sandbox.path("vm2"),
          {"--usb", sandbox.path("vm2/usb.sock"), "--address", "12345678"});
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("vm2/usb.sock").toUtf8());
    Click(*ui.dialog, 1);
    QCOMPARE(ui->ControlText(1010),
             QString::fromUtf8(
                 "Open device Fail. ×\r\nPlease check the DevType, Address and Password!"));
}

void ModuleOpeningTest::connectMarksOpenModules() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    START(module, sandbox.path("vm"),
          {"--usb", sandbox.path("vm/usb.sock"), "--serial", sandbox.path("vm/com")});
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("vm/usb.sock").toUtf8());
    qputenv("VANTOR_COM4", sandbox.path("vm/com").toUtf8());
    DialogUnderTest ui;
    Click(*ui.dialog, 1);
    QCOMPARE(Names(*ui.dialog), QStringList{"USB_No.0"});
    QMenu menu;
    ui->AddToolEntries(menu);
    QAction *entry = menu.findChild<QAction *>("connectEntry");
    QVERIFY(entry != nullptr);
    entry->trigger();
    QStringList open, closed;
    for (const pb::FoundModule &found : ui.questions->offeredModules)
        (found.open ? open : closed) << found.name;
    QCOMPARE(open, QStringList{"USB_No.0"});
    QCOMPARE(closed, QStringList{"Dev_COM4"});
    // The Connect dialog shows the mark beside the module.
    pb::ConnectDialog dialog(ui.questions->offeredModules, {});
    auto *list = dialog.findChild<QListWidget *>("modules");
    QVERIFY(list->item(0)->text().startsWith("USB_No.0"));
    QVERIFY2(list->item(0)->text().endsWith("(open)"), qPrintable(list->item(0)->text()));
    QVERIFY(!list->item(1)->text().contains("(open)"));
}

void ModuleOpeningTest::portListFollowsHotPlug() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.path("ports")));
    qputenv("VANTOR_COM5", sandbox.path("ports/com5").toUtf8());
    qunsetenv("VANTOR_VIRTUAL_USB");
    qunsetenv("VANTOR_VIRTUAL_UDISK");
    QWidget host;
    pb::ModuleOpening opening(&host, nullptr);
    std::mutex moduleLock;
    QStringList openNames;
    pb::ModuleListWatcher watcher(
        opening, [&] { return std::unique_lock(moduleLock, std::try_to_lock); },
        [&] { return openNames; });
    QVERIFY2(watcher.watchedFolders().contains(sandbox.path("ports")),
             qPrintable(watcher.watchedFolders().join(", ")));
    pb::ConnectDialog dialog(pb::DiscoverModules(), {});
    connect(&watcher, &pb::ModuleListWatcher::modulesChanged, &dialog,
            &pb::ConnectDialog::setModules);
    auto *list = dialog.findChild<QListWidget *>("modules");
    auto rows = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts.join('\n');
    };
    QVERIFY(!rows().contains("Dev_COM5"));
    QSignalSpy changes(&watcher, &pb::ModuleListWatcher::modulesChanged);

    // Plugged in: the port appears with its path.
    openNames = {"Dev_COM5"};
    VirtualModule module;
    START(module, sandbox.path("vm"), {"--serial", sandbox.path("ports/com5")});
    while (!rows().contains("Dev_COM5"))
        QVERIFY2(changes.wait(10000), qPrintable(rows()));
    QVERIFY2(rows().contains("COM5  " + sandbox.path("ports/com5")), qPrintable(rows()));
    QVERIFY2(rows().contains("(open)"), qPrintable(rows()));
    QCOMPARE(dialog.request().module.name, QString("Dev_COM5")); // the only module: chosen

    // Unplugged: it goes again.
    module.stop();
    while (rows().contains("Dev_COM5"))
        QVERIFY2(changes.wait(10000), qPrintable(rows()));
}

QTEST_MAIN(ModuleOpeningTest)
#include "tst_module_opening.moc"
