#include "key_filter.h"

#include "control_ids.h"

#include "../controls/tooltip_window.h"
#include "print_bench_dlg.h"
#include "program_paths.h"
#include "program_state.h"

#include <QKeyEvent>
#include <QWidget>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// Toggles a switch and returns its new value.
template <typename Switch> int Toggle(Switch &value) {
    value = value ? 0 : 1;
    return value;
}

} // namespace

KeyFilter::KeyFilter(CPrintBenchDlg *dialog) : QObject(dialog), dialog_(dialog) {}

QString HotkeyHelpText() {
    return Utf8("1 : 打开/关闭 设备打开状态标志\r\n"
                "Ctrl + 2 : 打开/关闭 ToolTip提示条\r\n"
                "Ctrl + 3 : 读取连接的USB设备数\r\n"
                "Ctrl + 4 : 读取连接的UDisk设备数\r\n"
                "Ctrl + 5 : 开启/关闭 连续搜索10次计数\r\n"
                "Ctrl + 6 : 显示/隐藏 特殊功能按钮\r\n"
                "Ctrl + 7 : 初始化配置文件\r\n"
                "Ctrl + 8 : 图像正反矫正\r\n"
                "Ctrl + 9 : 开启/关闭 连续获取图像计数\r\n"
                "Ctrl + W : 设置临时图像路径\r\n"
                "Ctrl + R : 开启/关闭 日志记录功能\r\n"
                "Ctrl + Alt + 1 : 显示当前每枚指纹特征大小.");
}

void KeyFilter::Notice(const QString &text) {
    dialog_->questions().message(text, "PrintBench", MessageIcon::Exclamation);
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only keys meant for the main dialog or one of its controls.
    if (widget == nullptr || widget->window() != dialog_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return HandleKey(key->key(), key->modifiers());
}

bool KeyFilter::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    case Qt::Key_Space: return StopFlag.load() == 0;
    default: break;
    }
    if (!ctrl || modifiers.testFlag(Qt::KeypadModifier))
        return false;
    if (alt && key == Qt::Key_1) {
        int length = 0;
        PSGetCharLen(&length);
        Notice(Utf8("当前指纹特征模版每枚大小：%1 !  ").arg(length));
        return true;
    }
    if (alt && key == Qt::Key_H) {
        Notice(HotkeyHelpText());
        return true;
    }
    switch (key) {
    case Qt::Key_1:
        if (Toggle(dialog_->DeviceOpenState) == 0) {
            dialog_->EnableControls(0, 0, 1);
            Notice(Utf8("注意:设备打开状态已置为 关闭!"));
        } else {
            dialog_->EnableControls(1, 1, 1);
            Notice(Utf8("注意:设备打开状态已置为 打开!"));
        }
        return true;
    case Qt::Key_2:
        dialog_->tooltips().setEnabled(Toggle(dialog_->TooltipsEnabled) == 1);
        Notice(Utf8(dialog_->TooltipsEnabled ? "你已开启ToolTip提示条! √"
                                             : "你已关闭ToolTip提示条! ※"));
        return true;
    case Qt::Key_3: {
        int count = 0;
        PSGetUSBDevNum(&count);
        Notice(Utf8("连接FG_USB设备数: %1").arg(count));
        return true;
    }
    case Qt::Key_4: {
        int count = 0;
        PSGetUDiskNum(&count);
        Notice(Utf8("连接的UDisk设备数: %1").arg(count));
        return true;
    }
    case Qt::Key_5:
        Notice(Utf8(Toggle(ConSearchCounting) ? "注意:连续搜索10次计数 已开启! √"
                                              : "注意:连续搜索10次计数 已关闭! ※"));
        return true;
    case Qt::Key_6: {
        const bool shown = Toggle(dialog_->SpecialFunctionsShown) == 1;
        for (int id : {ctl::kQuickSearch, ctl::kDownImage, ctl::kImageChange})
            dialog_->control(id)->setVisible(shown);
        for (int id : {ctl::kUpOneFinger, ctl::kUpFingerDb})
            dialog_->control(id)->setVisible(!shown);
        return true;
    }
    case Qt::Key_7: dialog_->LoadSettings(nullptr, 1); return true;
    case Qt::Key_8:
        Notice(Utf8(Toggle(ImageFlipCorrection) ? "注意:图像正反矫正 已启用! √"
                                                : "注意:图像正反矫正 已关闭! ※"));
        return true;
    case Qt::Key_9:
        Notice(Utf8(Toggle(ConCaptureCounting) ? "注意:连续获取图像计数 已启用! √"
                                               : "注意:连续获取图像计数 已关闭! ※"));
        return true;
    case Qt::Key_W: {
        const int mode = TempPathMode.load() == 0 ? 1 : 0;
        TempPathMode = mode;
        UpdateTempImagePath(mode);
        dialog_->SaveSettings();
        dialog_->questions().message(
            Utf8(mode == 1 ? "设置临时图像路径为：当前EXE文件夹" : "设置临时图像路径为：默认路径C"),
            Utf8("<特殊功能>"), MessageIcon::None);
        return true;
    }
    case Qt::Key_M: dialog_->ShowFrameMonitor(); return true;
    case Qt::Key_R:
        Notice(Utf8(Toggle(LogEnabled) ? "注意:日志记录功能 已启用! √"
                                       : "注意:日志记录功能 已关闭! ※"));
        return true;
    default: return false;
    }
}

} // namespace pb
