#include "tool_menu_button.h"

#include "dialog_units.h"
#include "program_state.h"

#include <QMenu>
#include <QPushButton>

namespace pb {

namespace {
// Dialog units: the right-hand column of "Finger Manage", in the row of Match.
constexpr int kButtonX = 365, kButtonY = 154, kButtonWidth = 54, kButtonHeight = 14;
} // namespace

QPushButton *AddToolMenuButton(QWidget &dialog, QMenu &menu) {
    auto *button = new QPushButton(&dialog);
    button->setObjectName("toolMenuButton");
    button->setGeometry(
        DialogUnits(dialog.font()).rect(kButtonX, kButtonY, kButtonWidth, kButtonHeight));
    button->setMenu(&menu);
    UpdateToolMenuButton(*button);
    button->show();
    return button;
}

void UpdateToolMenuButton(QPushButton &button) {
    const bool chinese = IsChinese();
    button.setText(QString::fromUtf8(chinese ? "工具(&T)" : "&Tools"));
    button.setAccessibleName(QString::fromUtf8(chinese ? "工具菜单" : "Tools menu"));
    button.setAccessibleDescription(
        QString::fromUtf8(chinese ? "连接模块、整幅图像、帧监视器、命令控制台、评估和关于"
                                  : "Connect, whole image, frame monitor, command console, "
                                    "evaluation and About"));
}

} // namespace pb
