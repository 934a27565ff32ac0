/*
 * Opens a virtual module in the main dialog the way a user would: the helper starts the module,
 * puts its address in the environment, presses Open Device and then checks that one device is
 * listed. The address has to be in place before the press. Each step that fails returns false with
 * its own reason.
 */
#include "tools_fixture.h"

#include "VantorAPIEx.h"

#include <QComboBox>
#include <QPushButton>

namespace toolstest {

ToolDialog::ToolDialog() {
    auto scripted = std::make_unique<ToolQuestions>();
    // The pointer is taken before the move, since the move leaves scripted empty. The dialog then
    // holds the object, so questions must not be used once dialog is destroyed.
    questions = scripted.get();
    dialog = std::make_unique<CPrintBenchDlg>(std::move(scripted));
}

bool OpenModule(pbtest::Sandbox &sandbox, pbtest::VirtualModule &module, ToolDialog &ui,
                bool serial, QString *error, const QStringList &options) {
    const QString folder = sandbox.path("vm");
    const QStringList link = serial ? QStringList{"--serial", folder + "/com"}
                                    : QStringList{"--usb", folder + "/usb.sock"};
    if (!module.start(folder, link + options)) {
        *error = module.error();
        return false;
    }
    if (serial) {
        qputenv("VANTOR_COM1", (folder + "/com").toUtf8());
        ui.questions->comAnswers = {0};
    } else {
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    }
    auto *open = ui->controlAs<QPushButton>(1);
    if (open == nullptr || !open->isEnabled()) {
        *error = "Open Device is not available";
        return false;
    }
    open->click();
    if (ui->box(1036)->count() != 1) {
        *error = "the module was not opened: " + ui->ControlText(1010);
        return false;
    }
    return true;
}

QString LibraryText(int code) {
    const char *text = PSErr2Str(code);
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

} // namespace toolstest
