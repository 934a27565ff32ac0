#include "key_filter.h"

#include "../resources/texts.h"
#include "program_state.h"

#include <QKeyEvent>
#include <QWidget>

namespace pb {

KeyFilter::KeyFilter(QWidget *window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {}

QString HotkeyHelpText() {
    return QString::fromUtf8("1 : 打开/关闭 设备打开状态标志\r\n"
                             "Ctrl + 2 : 打开/关闭 ToolTip提示条\r\n"
                             "Ctrl + 3 : 读取连接的USB设备数\r\n"
                             "Ctrl + 4 : 读取连接的UDisk设备数\r\n"
                             "Ctrl + 5 : 开启/关闭 连续搜索10次计数\r\n"
                             "Ctrl + 6 : 显示/隐藏 特殊功能按钮\r\n"
                             "Ctrl + 7 : 初始化配置文件\r\n"
                             "Ctrl + 8 : 图像正反矫正\r\n"
                             "Ctrl + 9 : 开启/关闭 连续获取图像计数\r\n"
                             "Ctrl + W : 设置临时图像路径\r\n"
                             "Ctrl + R : 开启/关闭 日志记录功能\r\n") +
           QString::fromUtf8(IsChinese() ? "Ctrl + M : 打开帧监视器\r\n"
                                         : "Ctrl + M : open the frame monitor\r\n") +
           QString::fromUtf8("Ctrl + Alt + 1 : 显示当前每枚指纹特征大小.") +
           ToolShortcutHelp(IsChinese());
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only keys meant for the main dialog or one of its controls.
    if (widget == nullptr || widget->window() != window_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return handler_(key->key(), key->modifiers());
}

} // namespace pb
