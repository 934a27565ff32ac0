// Open Device shows what it is doing while it detects, and the Connect entry opens a chosen
// module with a typed address and password, remembering the password only when asked.
#include "app_fixture.h"

#include "shell/connect_dialog.h"
#include "shell/module_password.h"
#include "shell/password_keeper.h"
#include "shell/program_state.h"
#include "shell/remembered_password.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

using namespace pbtest;

namespace {

// Records the text of the info area each time it is painted, with the cursor shown then.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(CPrintBenchDlg &dialog) : dialog_(dialog) {
        dialog.control(1010)->installEventFilter(this);
    }
    struct Frame {
        QString text;
        bool busy;
    };
    std::vector<Frame> frames;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            const QCursor *cursor = QApplication::overrideCursor();
            frames.push_back({dialog_.ControlText(1010),
                              cursor != nullptr && cursor->shape() == Qt::WaitCursor});
        }
        return false;
    }

  private:
    CPrintBenchDlg &dialog_;
};

void ShowDialog(DialogUnderTest &ui) {
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
}

// The Connect answer: the offered module of this name, with the address and password given.
void AnswerConnect(DialogUnderTest &ui, const QString &name, const QString &password,
                   bool remember) {
    ui.questions->connectScript =
        [=](const QList<pb::FoundModule> &modules,
            const pb::ConnectRequest &start) -> std::optional<pb::ConnectRequest> {
        for (const pb::FoundModule &module : modules)
            if (module.name == name)
                return pb::ConnectRequest{module, start.address, password, remember, {}};
        return std::nullopt;
    };
}

// Runs the Connect entry of the dialog's context menu, checking its caption.
void TriggerConnect(DialogUnderTest &ui, const char *caption = "Connect…") {
    QMenu menu;
    ui->AddToolEntries(menu);
    QAction *entry = menu.findChild<QAction *>("connectEntry");
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->text(), QString::fromUtf8(caption));
    entry->trigger();
}

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files under a folder (recursively) whose bytes hold the text.
QStringList FilesHolding(const QString &folder, const QByteArray &text) {
    QStringList holding;
    // Symbolic links are left out: those of a virtual module lead to its terminal.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (ReadFile(path).contains(text))
            holding << path;
    }
    return holding;
}

// A plain-text password file as earlier versions wrote it.
void WriteOldPasswordFile(const Sandbox &sandbox, const QByteArray &password) {
    QVERIFY(QDir().mkpath(sandbox.configFolder()));
    QFile file(sandbox.configFolder() + "/module-password");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(password + '\n'), password.size() + 1);
}

// A module with this password on a pseudo-terminal that COM1 leads to.
bool StartOnCom1(VirtualModule &module, const Sandbox &sandbox, const char *password) {
    if (!module.start(sandbox.path("com"),
                      {"--serial", sandbox.path("com/tty"), "--password", password}))
        return false;
    qputenv("VANTOR_COM1", sandbox.path("com/tty").toUtf8());
    return true;
}

// Prompts the keyring prompter of the wrapper has shown so far.
int PromptsShown() {
    return static_cast<int>(
        ReadFile(qEnvironmentVariable("PRINTBENCH_KEYRING_PROMPTER_LOG")).count("prompt "));
}

} // namespace

class ConnectTest : public QObject {
    Q_OBJECT
  private slots:
    void detectionShowsLinkAndRate();
    void connectOpensChosenSerialModule_data();
    void connectOpensChosenSerialModule();
    void passwordIsRememberedOnlyWhenAsked();
    void connectDialogFillsTheChosenModulesPassword();
    void noSecretServiceCannotRemember();
    void declinedPromptIsReportedAsDeclined();
    void openPromptDoesNotStopTheDialog();
};

void ConnectTest::detectionShowsLinkAndRate() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    QVERIFY2(module.start(sandbox.path("vm"), {"--serial", sandbox.path("vm/com"), "--baud", "2"}),
             qPrintable(module.error()));
    qputenv("VANTOR_COM1", sandbox.path("vm/com").toUtf8());
    DialogUnderTest ui;
    ShowDialog(ui);
    PaintRecorder recorder(*ui.dialog);
    ui.questions->comAnswers = {0};
    Click(*ui.dialog, 1);
    QVERIFY2(ui->ControlText(1010).startsWith("Open device Dev_COM1 Success!"),
             qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->box(1052)->currentText(), QString("19200"));
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Every step was drawn while the dialog's thread worked on it, under the wait cursor, in
    // the order of the detection.
    const QStringList expected = {"Looking for USB modules...",   "Looking for UDisk modules...",
                                  "Trying COM1 at 57600 baud...", "Trying COM1 at 115200 baud...",
                                  "Trying COM1 at 38400 baud...", "Trying COM1 at 19200 baud..."};
    QStringList drawn;
    for (const PaintRecorder::Frame &frame : recorder.frames)
        if (expected.contains(frame.text)) {
            QVERIFY2(frame.busy, qPrintable(frame.text));
            if (drawn.isEmpty() || drawn.last() != frame.text)
                drawn << frame.text;
        }
    QCOMPARE(drawn, expected);
}

void ConnectTest::connectOpensChosenSerialModule_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::newRow("wrong password") << "5A3C9E71" << false;
    QTest::newRow("right password") << "1234ABCD" << true;
}

void ConnectTest::connectOpensChosenSerialModule() {
    REQUIRE_VMODULE();
    QFETCH(QString, password);
    QFETCH(bool, opens);
    Sandbox sandbox;
    VirtualModule usb;
    VirtualModule serial;
    QVERIFY2(usb.start(sandbox.path("usb"), {"--usb", sandbox.path("usb/usb.sock")}),
             qPrintable(usb.error()));
    QVERIFY2(serial.start(sandbox.path("com"),
                          {"--serial", sandbox.path("com/tty"), "--password", "1234ABCD"}),
             qPrintable(serial.error()));
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("usb/usb.sock").toUtf8());
    qputenv("VANTOR_COM3", sandbox.path("com/tty").toUtf8());
    qputenv("VANTOR_TRACE", sandbox.path("frames.trace").toUtf8());
    DialogUnderTest ui;
    ui->LogEnabled = true;
    AnswerConnect(ui, "Dev_COM3", password, false);
    TriggerConnect(ui);
    qunsetenv("VANTOR_TRACE");
    ui->LogEnabled = false;

    // Every module present is offered: the USB module and the one serial port that exists.
    QStringList offered;
    for (const pb::FoundModule &module : ui.questions->offeredModules)
        offered << module.name;
    QCOMPARE(offered, QStringList({"USB_No.0", "Dev_COM3"}));
    QCOMPARE(ui.questions->offeredConnect.address, QString("FFFFFFFF"));
    QCOMPARE(ui.questions->comQuestions, 0); // the port came from the choice

    // The module answers the check and refuses the password: told apart from no answer.
    const QString failure =
        QString::fromUtf8("Open device Fail. ×\r\nThe module answered, but refused the password. "
                          "Please check the Password!");
    if (opens) {
        QCOMPARE(ui->box(1036)->count(), 1);
        QCOMPARE(ui->box(1036)->itemText(0), QString("Dev_COM3"));
        QVERIFY2(ui->ControlText(1010).startsWith("Open device Dev_COM3 Success!"),
                 qPrintable(ui->ControlText(1010)));
        DeviceEntry *entry = nullptr;
        QVERIFY(ui->session().GetCurrentDevice(&entry));
        QCOMPARE(entry->password, 0x1234ABCDu);
        QCOMPARE(entry->portNumber, 3);
    } else {
        QCOMPARE(ui->box(1036)->count(), 0);
        QCOMPARE(ui->ControlText(1010), failure);
        QCOMPARE(ui.questions->messageTexts(), QStringList{failure});
    }
    // The typed password is in neither the operation log nor the frame trace.
    const QStringList log = LogTexts();
    QVERIFY(!log.isEmpty());
    QVERIFY(!log.join('\n').contains(password, Qt::CaseInsensitive));
    const QByteArray trace = ReadFile(sandbox.path("frames.trace"));
    QVERIFY(trace.contains(" 13 ")); // password checks were traced
    const QByteArray bytes = password == "1234ABCD" ? "CD AB 34 12" : "71 9E 3C 5A";
    QVERIFY(!trace.contains(bytes));
    QVERIFY(!QFile::exists(sandbox.configFolder() + "/module-password"));
}

void ConnectTest::passwordIsRememberedOnlyWhenAsked() {
    REQUIRE_VMODULE();
    if (const QByteArray reason = qgetenv("PRINTBENCH_NO_SECRET_SERVICE"); !reason.isEmpty())
        QSKIP(reason.constData());
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !qEnvironmentVariableIsEmpty("PRINTBENCH_KEYRING_PROMPTER"))
        QSKIP("needs an unlocked secret service: runs as app.tst_connect.secret_service");
    Sandbox sandbox;
    VirtualModule first, second;
    QVERIFY2(first.start(sandbox.path("com1"),
                         {"--serial", sandbox.path("com1/tty"), "--password", "0BADCAFE"}),
             qPrintable(first.error()));
    QVERIFY2(second.start(sandbox.path("com2"), {"--serial", sandbox.path("com2/tty")}),
             qPrintable(second.error()));
    qputenv("VANTOR_COM1", sandbox.path("com1/tty").toUtf8());
    qputenv("VANTOR_COM2", sandbox.path("com2/tty").toUtf8());
    const QString firstKey = "Dev_COM1@FFFFFFFF", secondKey = "Dev_COM2@FFFFFFFF";
    // A plain-text file left by an earlier version is deleted, and its password is not used.
    WriteOldPasswordFile(sandbox, "1234ABCD");
    {
        DialogUnderTest ui;
        QTRY_VERIFY(pb::PasswordKeeper::Of(*ui.dialog).isLoaded());
        AnswerConnect(ui, "Dev_COM1", "0BADCAFE", true);
        TriggerConnect(ui);
        QCOMPARE(ui->box(1036)->count(), 1);
        QVERIFY(ui.questions->offeredConnect.remembered.isEmpty());
        // Stored on the keeper's worker: the secret service has it once the store is done.
        QTRY_COMPARE(pb::RememberedPassword(firstKey), QString("0BADCAFE"));
        QCOMPARE(ui.questions->messageTexts(), QStringList());
    }
    QVERIFY(!QFile::exists(sandbox.configFolder() + "/module-password"));
    QCOMPARE(pb::RememberedPassword(secondKey), QString());
    QCOMPARE(FilesHolding(sandbox.path(""), "0BADCAFE"), QStringList());
    QCOMPARE(FilesHolding(sandbox.path(""), "0badcafe"), QStringList());
    // The remembered password is never the program's password for every module.
    QCOMPARE(pb::ConfiguredModulePassword(), QString("5A3C9E71"));

    {
        DialogUnderTest ui;
        QTRY_VERIFY(pb::PasswordKeeper::Of(*ui.dialog).isLoaded());
        // The next start offers it for that module only; the other one opens with its own.
        AnswerConnect(ui, "Dev_COM2", "5A3C9E71", false);
        TriggerConnect(ui);
        const QHash<QString, QString> offered{{firstKey, "0BADCAFE"}};
        QCOMPARE(ui.questions->offeredConnect.remembered, offered);
        QCOMPARE(ui->box(1036)->count(), 1);
        // Connecting with "remember" off forgets that module's password, whatever the outcome,
        // and no other one.
        AnswerConnect(ui, "Dev_COM1", "0BADCAFE", false);
        TriggerConnect(ui);
        QCOMPARE(ui.questions->offeredConnect.remembered, offered);
        QTRY_COMPARE(pb::RememberedPassword(firstKey), QString());
    }
    QCOMPARE(pb::ConfiguredModulePassword(), QString("5A3C9E71"));
}

void ConnectTest::connectDialogFillsTheChosenModulesPassword() {
    const pb::FoundModule first{1, 0, "Dev_COM1", "/dev/ttyUSB0"};
    const pb::FoundModule second{1, 1, "Dev_COM2", "/dev/ttyUSB1"};
    pb::ConnectRequest start;
    start.address = "FFFFFFFF";
    start.password = "5A3C9E71";
    start.remembered = {{"Dev_COM2@FFFFFFFF", "0BADCAFE"}, {"Dev_COM1@00000001", "11111111"}};
    pb::ConnectDialog dialog({first, second}, start);
    auto *list = dialog.findChild<QListWidget *>("modules");
    auto *password = dialog.findChild<QLineEdit *>("password");
    auto *remember = dialog.findChild<QCheckBox *>("remember");
    QVERIFY(list && password && remember);
    struct Step {
        int row;
        QString password;
        bool remembered;
    };
    // Dev_COM1 has a password remembered only at another address.
    for (const Step &step :
         {Step{0, "5A3C9E71", false}, Step{1, "0BADCAFE", true}, Step{0, "5A3C9E71", false}}) {
        list->setCurrentRow(step.row);
        QCOMPARE(password->text(), step.password);
        QCOMPARE(remember->isChecked(), step.remembered);
        QCOMPARE(dialog.request().password, step.password);
    }
}

void ConnectTest::noSecretServiceCannotRemember() {
    REQUIRE_VMODULE();
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("runs without a session bus, as app.tst_connect");
    Sandbox sandbox;
    VirtualModule serial;
    QVERIFY2(StartOnCom1(serial, sandbox, "0BADCAFE"), qPrintable(serial.error()));
    WriteOldPasswordFile(sandbox, "0BADCAFE");
    for (const bool chinese : {false, true}) {
        DialogUnderTest ui;
        Choose(*ui.dialog, 1056, chinese ? 0 : 1); // the language box: 中文, English
        AnswerConnect(ui, "Dev_COM1", "0BADCAFE", true);
        TriggerConnect(ui, chinese ? "连接模块…" : "Connect…");
        // The module opens; only remembering fails, and the operator is told why.
        QCOMPARE(ui->box(1036)->count(), 1);
        const QString expected =
            chinese ? QString::fromUtf8("此桌面无法保存密码（没有可用的密钥服务）。")
                    : "The password cannot be remembered on this desktop (no secret service is "
                      "available).";
        QTRY_COMPARE(ui.questions->messageTexts(), QStringList{expected});
    }
    QCOMPARE(pb::RememberedPassword("Dev_COM1@FFFFFFFF"), QString());
    QCOMPARE(pb::ConfiguredModulePassword(), QString("5A3C9E71"));
    // Nothing was written to disk, and the old plain-text file is gone.
    QCOMPARE(FilesHolding(sandbox.path(""), "0BADCAFE"), QStringList());
}

// A keyring that does not exist yet: remembering makes the daemon prompt for its password, and
// the prompter (keyring_prompter.py, run by the wrapper) declines it as an operator pressing
// Cancel would, or leaves it open.
void ConnectTest::declinedPromptIsReportedAsDeclined() {
    REQUIRE_VMODULE();
    if (qgetenv("PRINTBENCH_KEYRING_PROMPTER") != "decline")
        QSKIP("needs a keyring prompt that is declined: runs as app.tst_connect.declined_prompt");
    Sandbox sandbox;
    VirtualModule serial;
    QVERIFY2(StartOnCom1(serial, sandbox, "0BADCAFE"), qPrintable(serial.error()));
    for (const bool chinese : {false, true}) {
        DialogUnderTest ui;
        Choose(*ui.dialog, 1056, chinese ? 0 : 1);
        AnswerConnect(ui, "Dev_COM1", "0BADCAFE", true);
        TriggerConnect(ui, chinese ? "连接模块…" : "Connect…");
        QCOMPARE(ui->box(1036)->count(), 1);
        const QString expected =
            chinese ? QString::fromUtf8("密码未保存：密钥环的提示被拒绝。")
                    : "The password was not remembered: the keyring's prompt was declined.";
        QTRY_COMPARE(ui.questions->messageTexts(), QStringList{expected});
    }
    QCOMPARE(PromptsShown(), 2);
    QCOMPARE(pb::RememberedPassword("Dev_COM1@FFFFFFFF"), QString());
}

// The prompt stays open: the dialog goes on answering (an operation runs to its end on the
// same module), and closing the dialog gives the prompt up instead of waiting for it.
void ConnectTest::openPromptDoesNotStopTheDialog() {
    REQUIRE_VMODULE();
    if (qgetenv("PRINTBENCH_KEYRING_PROMPTER") != "hold")
        QSKIP("needs a keyring prompt left open: runs as app.tst_connect.open_prompt");
    Sandbox sandbox;
    VirtualModule serial;
    QVERIFY2(StartOnCom1(serial, sandbox, "0BADCAFE"), qPrintable(serial.error()));
    {
        DialogUnderTest ui;
        AnswerConnect(ui, "Dev_COM1", "0BADCAFE", true);
        TriggerConnect(ui);
        QCOMPARE(ui->box(1036)->count(), 1);
        QTRY_COMPARE(PromptsShown(), 1);
        Click(*ui.dialog, 2016); // Random, while the keyring's prompt waits
        QVERIFY2(ui->ControlText(1010).startsWith("The random data is: "),
                 qPrintable(ui->ControlText(1010)));
        QCOMPARE(ui.questions->messageTexts(), QStringList());
        QVERIFY(
            !ReadFile(qEnvironmentVariable("PRINTBENCH_KEYRING_PROMPTER_LOG")).contains("stopped"));
    }
    // Closing the dialog gave the prompt up.
    QTRY_VERIFY(
        ReadFile(qEnvironmentVariable("PRINTBENCH_KEYRING_PROMPTER_LOG")).contains("stopped"));
    QCOMPARE(pb::RememberedPassword("Dev_COM1@FFFFFFFF"), QString());
}

QTEST_MAIN(ConnectTest)
#include "tst_connect.moc"
