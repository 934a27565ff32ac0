/*
 * Gives a test its own folders and environment, a main dialog whose questions are answered by
 * script, and a module process to connect to. A Sandbox comes first, because its constructor
 * clears the link variables that OpenFolderModule sets later. From then on, tests act through
 * widgets, as Click and Choose do, or reach the module directly through RunHere. VirtualModule and
 * the dialog meet only at the socket or serial path inside the shared folder.
 */
#include "app_fixture.h"

#include "shell/operation_frame.h"
#include "shell/operation_log.h"
#include "shell/program_paths.h"
#include "shell/program_state.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/prctl.h>

namespace pbtest {

namespace {
constexpr int kPollMs = 10; // how often a wait for the program looks again
} // namespace

Sandbox::Sandbox() {
    QDir().mkpath(programFolder());
    pb::SetProgramFolderForTesting(programFolder());
    previousDirectory_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    qputenv("XDG_STATE_HOME", (dir_.path() + "/state").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    qunsetenv("VANTOR_VIRTUAL_USB");
    qunsetenv("VANTOR_VIRTUAL_UDISK");
    qunsetenv("PRINTBENCH_PASSWORD");
    // The port variables are pointed at a path inside the temporary folder instead of being unset,
    // so none of the 16 keeps a value from the caller's environment.
    for (int n = 1; n <= 16; ++n)
        qputenv(QString("VANTOR_COM%1").arg(n).toUtf8(), (dir_.path() + "/no-such-port").toUtf8());
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they must be absent for the value above
    // to decide the message language.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

Sandbox::~Sandbox() {
    pb::SetProgramFolderForTesting({});
}

// Opening with WriteOnly truncates, so content replaces the whole file rather than being added to
// it.
void Sandbox::writeIni(const QByteArray &content) const {
    QFile file(programFolder() + "/info.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray Sandbox::readIni() const {
    QFile file(programFolder() + "/info.ini");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

DialogUnderTest::DialogUnderTest() {
    auto scripted = std::make_unique<ScriptedQuestions>();
    // The raw pointer has to be taken before the move below, which leaves scripted empty. The
    // dialog then owns the object, so questions must not be used after the dialog is gone.
    questions = scripted.get();
    dialog = std::make_unique<CPrintBenchDlg>(std::move(scripted));
}

// One static slot serves all dialogs: each call destroys the previous context and builds the new
// one in its place, so a reference kept from an earlier call no longer shows the earlier context.
pb::OperationContext &ContextOf(CPrintBenchDlg &dialog) {
    static std::optional<pb::OperationContext> context;
    context.emplace(dialog.controller().Context());
    return *context;
}

void Choose(CPrintBenchDlg &dialog, int boxId, int index) {
    QComboBox *box = dialog.box(boxId);
    box->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand. It is also emitted when index was already the current one.
    emit box->activated(index);
}

bool StoreFingerTemplates(CPrintBenchDlg &dialog, const QList<int> &pages) {
    bool ok = true;
    dialog.session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        for (int page : pages) {
            // Starting at 2, the code that means try again here, lets the loop run at least once.
            // After 50 captures that all give 2, the page counts as failed, and the remaining
            // pages are still tried.
            int captured = 2;
            for (int attempt = 0; attempt < 50 && captured == 2; ++attempt)
                captured = PSGetImage(link.handle(), link.address());
            const int generated = PSGenChar(link.handle(), link.address(), 1);
            const int stored = PSStoreChar(link.handle(), link.address(), 1, page);
            if (captured != 0 || generated != 0 || stored != 0) {
                qWarning("page %d: capture %d, features %d, store %d", page, captured, generated,
                         stored);
                ok = false;
            }
        }
        return std::optional<pb::OperationResult>();
    });
    return ok;
}

// QVERIFY2 records the failure and returns from this helper only; the calling test runs on.
// Without the enabled check, a click on a disabled button would silently do nothing.
void Click(CPrintBenchDlg &dialog, int id) {
    auto *button = dialog.controlAs<QPushButton>(id);
    QVERIFY2(button != nullptr, qPrintable(QString("no button %1").arg(id)));
    QVERIFY2(button->isEnabled(), qPrintable(QString("button %1 is disabled").arg(id)));
    button->click();
}

void OpenFolderModule(DialogUnderTest &ui, const QString &folder, bool serial) {
    if (serial) {
        qputenv("VANTOR_COM1", (folder + "/com").toUtf8());
        ui.questions->comAnswers = {0};
    } else {
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    }
    Click(*ui.dialog, 1);
}

bool StartAutoUsbModule(VirtualModule &module, const QString &folder, int capacity) {
    // The control line is sent only when start succeeded, since the right side of && is skipped
    // otherwise.
    return module.start(folder,
                        {"--usb", folder + "/usb.sock", "--capacity", QString::number(capacity)}) &&
           module.control("auto on").startsWith("ok");
}

bool VirtualModule::available() {
    return QFile::exists(QStringLiteral(VMODULE_PATH));
}

bool VirtualModule::start(const QString &folder, const QStringList &arguments) {
    // controlPath() is derived from folder_, so this must be set before the arguments are put
    // together.
    folder_ = folder;
    QDir().mkpath(folder);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The module ends with the test process, also when a test crashes.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QStringLiteral(VMODULE_PATH),
                   QStringList{"--control", controlPath()} + arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = "vmodule did not start: " + process_.errorString();
        return false;
    }
    QByteArray output;
    // Output may arrive in pieces, for example "rea" and then "dy", so it is accumulated and
    // searched as a whole. The 10 s limit applies to each wait, not to the whole start.
    while (!output.contains("ready")) {
        if (!process_.waitForReadyRead(10000)) {
            error_ = "vmodule printed no ready line: " + output + process_.readAllStandardError();
            return false;
        }
        output += process_.readAllStandardOutput();
    }
    return true;
}

// Asks for an orderly end first and kills the process only if it is still running 5 s later. A
// repeated call, such as the destructor's after an explicit stop, returns at once.
void VirtualModule::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Opens a new connection for each line and reads until a newline, or until no more data comes
// within 5 s. A failed connection is returned as text starting with "error:", so a caller that
// checks for "ok" sees it as a failure.
QString VirtualModule::control(const QString &line) {
    QLocalSocket socket;
    socket.connectToServer(controlPath());
    if (!socket.waitForConnected(5000))
        return "error: control socket: " + socket.errorString();
    socket.write((line + "\n").toUtf8());
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return QString::fromUtf8(reply).trimmed();
}

QStringList Rows(DialogUnderTest &ui) {
    auto *list = ui->controlAs<QTableWidget>(1038);
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row)
        rows << list->item(row, 0)->text();
    return rows;
}

int ModuleTemplateCount(DialogUnderTest &ui) {
    int count = -1;
    ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        PSTemplateNum(link.handle(), link.address(), &count);
        return std::optional<pb::OperationResult>();
    });
    return count;
}

QStringList LogTexts() {
    QFile file(pb::LogFilePath(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString log = QString::fromUtf8(file.readAll());
    QStringList texts;
    // The lazy text ends at a newline followed by the next stamp or the end of the log, so an
    // entry of two lines, "a" and "b", comes back whole. The lookahead leaves the next entry's
    // leading newline unconsumed, because that entry's own match has to begin with it.
    const QRegularExpression entry(R"(\n\[\d{6} \d{6}\]: (.*?)\n(?=\n\[\d{6} \d{6}\]: |\z))",
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto it = entry.globalMatch(log); it.hasNext();)
        texts << it.next().captured(1);
    return texts;
}

pb::SampleCaptureDialog *ActiveSampleDialog() {
    return qobject_cast<pb::SampleCaptureDialog *>(QApplication::activeModalWidget());
}

void StartCollecting(pb::SampleCaptureDialog &dialog, int samplesPerFinger, const QString &folder,
                     const QString &firstNumber) {
    using namespace pb::sample_dialog;
    qobject_cast<QLineEdit *>(dialog.control(kSamplesBox))
        ->setText(QString::number(samplesPerFinger));
    qobject_cast<QLineEdit *>(dialog.control(kFolderBox))->setText(folder);
    qobject_cast<QLineEdit *>(dialog.control(kContinuousNumber))->setText(firstNumber);
    qobject_cast<QPushButton *>(dialog.control(kStart))->click();
}

QString FinishCollecting(pb::SampleCaptureDialog &dialog) {
    using namespace pb::sample_dialog;
    // Read before the stop button is clicked, so it reflects the state on entry and not what
    // stopping leaves behind.
    const QString shown =
        dialog.busy() ? "the operation did not finish" : dialog.text(kContinuousNumber);
    qobject_cast<QPushButton *>(dialog.control(kStopContinuous))->click();
    // qWait keeps processing events, which lets the dialog go on working while this waits. It is
    // closed only once it is no longer busy.
    while (dialog.busy())
        QTest::qWait(kPollMs);
    dialog.reject();
    return shown;
}

} // namespace pbtest
