// The Connect entry: every module found is offered, and the chosen one is opened with the typed
// address and password. The password is remembered for this user only when the operator asks,
// in the desktop's secret service; a desktop without one is told so.
#include "bench_controller.h"

#include "../session/bench_session.h"
#include "module_discovery.h"
#include "operation_frame.h"
#include "print_bench_dlg.h"
#include "program_state.h"
#include "remembered_password.h"

#include "../controls/busy_cursor.h"
#include "../resources/texts.h"

#include <optional>

namespace pb {

void BenchController::OnConnect() {
    QList<FoundModule> modules;
    {
        // Counting modules talks to the links; no operation may use a module meanwhile.
        auto lock = session_.Operations().LockModule();
        const BusyCursor busy;
        dialog_.ShowProgress(QString::fromUtf8("正在查找模块..."), "Looking for modules...");
        modules = DiscoverModules();
    }
    dialog_.ReadBoxes();
    ConnectRequest start;
    start.address = dialog_.m.addressText;
    start.password = dialog_.m.passwordText;
    start.remember = !RememberedPassword().isEmpty();
    const std::optional<ConnectRequest> chosen = questions_.askConnect(modules, start);
    if (!chosen) {
        dialog_.ShowMessage(QString::fromUtf8("已取消连接。"), "Connect cancelled.", 1);
        return;
    }
    if (!chosen->remember)
        ForgetPassword();
    if (OpenModule(&*chosen) && chosen->remember && !RememberPassword(chosen->password))
        questions_.message(
            QString::fromUtf8(IsChinese() ? kCannotRememberChinese : kCannotRememberEnglish),
            "PrintBench", MessageIcon::Warning);
}

} // namespace pb
