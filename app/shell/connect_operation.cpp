// The Connect entry: every module found is offered, and the chosen one is opened with the typed
// address and password. The password is remembered for this user only when the operator asks,
// in the desktop's secret service; a desktop without one is told so.
#include "module_discovery.h"
#include "print_bench_dlg.h"
#include "program_state.h"
#include "remembered_password.h"

#include "../controls/busy_cursor.h"
#include "../resources/texts.h"

#include <optional>

void CPrintBenchDlg::OnConnect() {
    QList<pb::FoundModule> modules;
    {
        // Counting modules talks to the links; no operation may use a module meanwhile.
        auto lock = operations_->LockModule();
        const pb::BusyCursor busy;
        ShowProgress(QString::fromUtf8("正在查找模块..."), "Looking for modules...");
        modules = pb::DiscoverModules();
    }
    ReadBoxes();
    pb::ConnectRequest start;
    start.address = m.addressText;
    start.password = m.passwordText;
    start.remember = !pb::RememberedPassword().isEmpty();
    const std::optional<pb::ConnectRequest> chosen = questions_->askConnect(modules, start);
    if (!chosen) {
        ShowMessage(QString::fromUtf8("已取消连接。"), "Connect cancelled.", 1);
        return;
    }
    if (!chosen->remember)
        pb::ForgetPassword();
    if (OpenModule(&*chosen) && chosen->remember && !pb::RememberPassword(chosen->password))
        questions_->message(QString::fromUtf8(IsChinese() ? pb::kCannotRememberChinese
                                                          : pb::kCannotRememberEnglish),
                            "PrintBench", pb::MessageIcon::Warning);
}
