// The Connect entry: every module found is offered, and the chosen one is opened with the typed
// address and password. A module's password is remembered for this user only when the operator
// asks, in the desktop's secret service and for that module alone; a desktop without one, or a
// keyring prompt declined, is told so.
#include "bench_controller.h"

#include "../session/bench_session.h"
#include "../session/module_list_watcher.h"
#include "../session/module_opening.h"
#include "control_ids.h"
#include "module_discovery.h"
#include "operation_frame.h"
#include "password_keeper.h"
#include "print_bench_dlg.h"
#include "program_state.h"
#include "remembered_password.h"

#include "../controls/busy_cursor.h"
#include "../resources/texts.h"

#include <QComboBox>
#include <optional>

namespace pb {

namespace {

// The warning for a password that was not remembered, Chinese then English; nullptr when it was.
const char *const *RememberFailureText(RememberOutcome outcome) {
    static const char *const unavailable[] = {kCannotRememberChinese, kCannotRememberEnglish};
    static const char *const declined[] = {kRememberDeclinedChinese, kRememberDeclinedEnglish};
    static const char *const failed[] = {kRememberFailedChinese, kRememberFailedEnglish};
    switch (outcome) {
    case RememberOutcome::Stored: return nullptr;
    case RememberOutcome::Unavailable: return unavailable;
    case RememberOutcome::Declined: return declined;
    default: return failed;
    }
}

// The names in the opened-device list, in its order.
QStringList OpenedNames(CPrintBenchDlg &dialog) {
    QStringList names;
    const QComboBox *opened = dialog.box(ctl::kOpenedDevices);
    for (int i = 0; i < opened->count(); ++i)
        names << opened->itemText(i);
    return names;
}

} // namespace

void BenchController::OnConnect() {
    QList<FoundModule> modules;
    {
        // Counting modules talks to the links; no operation may use a module meanwhile. The
        // count runs on the opening worker; the dialog keeps answering.
        auto lock = session_.Operations().LockModule();
        const BusyCursor busy;
        dialog_.ShowProgress(QString::fromUtf8("正在查找模块..."), "Looking for modules...");
        opening_->run([&](const benchcore::OpeningControl &) { modules = DiscoverModules(); });
    }
    MarkOpenModules(modules, OpenedNames(dialog_));
    // Modules plugged in or out while the Connect dialog is shown change its list.
    ModuleListWatcher watcher(
        *opening_, [this] { return session_.Operations().TryLockModule(); },
        [this] { return OpenedNames(dialog_); });
    questions_.followModules(&watcher);
    dialog_.ReadBoxes();
    PasswordKeeper &passwords = PasswordKeeper::Of(dialog_);
    ConnectRequest start;
    start.address = dialog_.m.addressText;
    start.password = dialog_.m.passwordText;
    // What is loaded by now; a keyring still waiting for its prompt offers nothing yet.
    start.remembered = passwords.remembered();
    const std::optional<ConnectRequest> chosen = questions_.askConnect(modules, start);
    questions_.followModules(nullptr);
    if (!chosen) {
        dialog_.ShowMessage(QString::fromUtf8("已取消连接。"), "Connect cancelled.", 1);
        return;
    }
    const QString key = PasswordKey(chosen->module, chosen->address);
    if (!chosen->remember)
        passwords.forget(key);
    if (!OpenModule(&*chosen) || !chosen->remember)
        return;
    // Stored on the keeper's worker; the dialog answers meanwhile, and hears how it ended.
    QObject::connect(
        &passwords, &PasswordKeeper::rememberFinished, &dialog_,
        [this](const QString &, RememberOutcome outcome) {
            if (const char *const *text = RememberFailureText(outcome))
                questions_.message(QString::fromUtf8(text[IsChinese() ? 0 : 1]), "PrintBench",
                                   MessageIcon::Warning);
        },
        Qt::SingleShotConnection);
    passwords.remember(key, chosen->password);
}

} // namespace pb
