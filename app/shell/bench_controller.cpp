#include "bench_controller.h"

#include "../controls/tooltip_window.h"
#include "../operations/enrollment.h"
#include "../operations/image_capture.h"
#include "../operations/match_search.h"
#include "../operations/template_list.h"
#include "../session/bench_session.h"
#include "../session/module_opening.h"
#include "../tools/evaluation_window.h"
#include "../tools/small_commands.h"
#include "../tools/template_files.h"
#include "../tools/tool_entry_points.h"
#include "control_ids.h"
#include "hex_and_baud.h"
#include "key_filter.h"
#include "operation_frame.h"
#include "print_bench_dlg.h"
#include "program_paths.h"
#include "program_state.h"
#include "questions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

namespace pb {

namespace {

// Runs an action after every mouse click that the template list has handled, on a row or on its
// empty part, which drops the selection (keyboard moves of the selection do not count).
class ClickWatcher : public QObject {
  public:
    ClickWatcher(QAbstractItemView *view, std::function<void()> action)
        : QObject(view), view_(view), action_(std::move(action)) {}

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!view_->indexAt(mouse->position().toPoint()).isValid())
                view_->clearSelection();
            action_();
        }
        return false;
    }

  private:
    QAbstractItemView *view_;
    std::function<void()> action_;
};

// The module registers behind the three setting boxes.
constexpr int kBaudRegister = 4;
constexpr int kSecurityLevelRegister = 5;
constexpr int kPacketSizeRegister = 6;

struct SettingTexts {
    const char *failChinese, *failEnglish, *successChinese, *successEnglish;
};

constexpr SettingTexts kBaudTexts{"设置波特率失败!", "Failure of the baud rate settings.",
                                  "设置波特率成功!\r\n当前波特率: %1  (%2->%3)",
                                  "Baud rate setting success!\r\nCurrent Baudrate: %1  (%2->%3)"};
constexpr SettingTexts kPacketTexts{
    "设置数据包大小失败!", "Set packet size failure.",
    "设置数据包大小成功!\r\n当前数据包大小: %1  (%2->%3)",
    "Set packet size success!\r\nCurrent packet size: %1  (%2->%3)"};
constexpr SettingTexts kLevelTexts{
    "设置安全等级失败!", "Set the security level of failure.",
    "设置安全等级成功!\r\n当前安全等级: %1  (%2->%3)",
    "Set the security level of success!\r\nCurrent secure level: %1  (%2->%3)"};

// Toggles a switch and returns its new value.
bool Toggle(std::atomic<bool> &value) {
    const bool on = !value.load();
    value.store(on);
    return on;
}

bool Toggle(bool &value) {
    value = !value;
    return value;
}

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

} // namespace

BenchController::BenchController(CPrintBenchDlg &dialog, BenchSession &session,
                                 Questions &questions)
    : QObject(&dialog), dialog_(dialog), session_(session), questions_(questions) {}

BenchController::~BenchController() {
    if (keyFilter_ != nullptr)
        qApp->removeEventFilter(keyFilter_);
}

OperationContext BenchController::Context() {
    dialog_.ReadBoxes();
    OperationOptions options;
    options.showImage = dialog_.m.showImage;
    options.replaceTemplate = dialog_.m.replaceTemplate;
    return OperationContext{dialog_, session_, questions_, options};
}

void BenchController::InstallKeys() {
    keyFilter_ = new KeyFilter(&dialog_, [this](int key, Qt::KeyboardModifiers modifiers) {
        return HandleKey(key, modifiers);
    });
    qApp->installEventFilter(keyFilter_);
}

void BenchController::ConnectHandlers() {
    auto onClick = [this](int id, void (BenchController::*handler)()) {
        connect(dialog_.controlAs<QPushButton>(id), &QPushButton::clicked, this, handler);
    };
    auto onSelect = [this](int id, void (BenchController::*handler)()) {
        connect(dialog_.box(id), &QComboBox::activated, this, handler);
    };
    // An operation button: the operation runs with the context of the click.
    auto onOperation = [this](int id, std::function<void(OperationContext &)> operation) {
        connect(dialog_.controlAs<QPushButton>(id), &QPushButton::clicked, this,
                [this, operation = std::move(operation)] {
                    OperationContext context = Context();
                    operation(context);
                });
    };
    onClick(ctl::kOpenDevice, &BenchController::OnOpenDevice);
    onClick(ctl::kCloseDevice, &BenchController::OnCloseDevice);
    opening_ =
        std::make_unique<ModuleOpening>(&dialog_, dialog_.controlAs<QPushButton>(ctl::kCancel));
    connect(opening_.get(), &ModuleOpening::progress, this,
            [this](const QString &chinese, const QString &english) {
                dialog_.ShowProgress(chinese, english);
            });
    onClick(ctl::kCancel, &BenchController::OnCancel);
    connect(dialog_.controlAs<QPushButton>(ctl::kExit), &QPushButton::clicked, &dialog_,
            [this] { dialog_.done(0); });
    onSelect(ctl::kLanguage, &BenchController::OnLanguageChanged);
    onSelect(ctl::kOpenedDevices, &BenchController::SelectedDeviceChanged);
    onSelect(ctl::kBaudSetting, &BenchController::OnBaudSettingChanged);
    onSelect(ctl::kPacketSize, &BenchController::OnPacketSizeChanged);
    onSelect(ctl::kSecurityLevel, &BenchController::OnSecurityLevelChanged);
    onSelect(ctl::kSensorType, &BenchController::OnSensorTypeChanged);
    // The device an operation works on is the one the opened-device box shows, however it came
    // to show it.
    connect(dialog_.box(ctl::kOpenedDevices), &QComboBox::currentIndexChanged, this, [this] {
        QComboBox *opened = dialog_.box(ctl::kOpenedDevices);
        session_.SelectDevice(opened->currentIndex() >= 0 ? opened->currentText() : QString());
    });
    onOperation(ctl::kCapture, StartCapture);
    onOperation(ctl::kConCapture, StartConCapture);
    onOperation(ctl::kSaveImage, SaveImage);
    onOperation(ctl::kLoadImage, LoadImage);
    onOperation(ctl::kEnroll, StartEnroll);
    onOperation(ctl::kConEnroll, StartConEnroll);
    onOperation(ctl::kMatch, StartMatch);
    onOperation(ctl::kSearch, StartSearch);
    onOperation(ctl::kConSearch,
                [](OperationContext &context) { StartContinuousSearch(context, false); });
    onOperation(ctl::kQuickSearch,
                [](OperationContext &context) { StartContinuousSearch(context, true); });
    onOperation(ctl::kReadNotepad, ReadNotepad);
    onOperation(ctl::kWriteNotepad, WriteNotepad);
    onOperation(ctl::kRandom, ShowRandomNumber);
    onOperation(ctl::kTemplateCount, ShowTemplateCount);
    onOperation(ctl::kDownFingerDb, StartDownFingerDB);
    onOperation(ctl::kUpFingerDb, StartUpFingerDB);
    onOperation(ctl::kUpOneFinger, UpOneFinger);
    onOperation(ctl::kDeleteOne, DeleteOneTemplate);
    onOperation(ctl::kEmpty, EmptyTemplateLibrary);
    auto *list = dialog_.controlAs<QAbstractItemView>(ctl::kTemplateList);
    list->viewport()->installEventFilter(new ClickWatcher(list, [this] {
        OperationContext context = Context();
        TemplateListClicked(context);
    }));
    onOperation(ctl::kCaptureImageDb, OpenSampleCapture);
    onOperation(ctl::kDownImage, DownloadImageTemplate);
    onOperation(ctl::kImageChange, ConvertUruImage);
}

void BenchController::OnCancel() {
    if (opening_->running()) {
        opening_->cancel(); // Open Device stops before its next attempt and says so
        return;
    }
    session_.Operations().RequestStop();
    dialog_.EnableControls(true, true, true);
    dialog_.ShowMessage(QString::fromUtf8("操作被取消!"), "The operation was canceled.", true);
}

void BenchController::OnLanguageChanged() {
    dialog_.OnLanguageChanged();
}

void BenchController::OnModuleSettingChanged(int boxId, int reg) {
    CPrintBenchDlg::Members &m = dialog_.m;
    auto index = [&m, boxId]() -> int & {
        return boxId == ctl::kBaudSetting  ? m.baudSettingIndex
               : boxId == ctl::kPacketSize ? m.packetSizeIndex
                                           : m.securityLevelIndex;
    };
    const int oldIndex = index();
    dialog_.ReadBoxes();
    const int newIndex = index();
    // Register values and the units the texts report them in.
    auto registerValue = [boxId](int at) {
        return boxId == ctl::kBaudSetting  ? ConvertBaud(at, 0)
               : boxId == ctl::kPacketSize ? at
                                           : at + 1;
    };
    auto unit = [boxId](int at) {
        return boxId == ctl::kBaudSetting  ? ConvertBaud(at, 0) * 9600
               : boxId == ctl::kPacketSize ? 32 << at
                                           : at + 1;
    };
    const SettingTexts &texts = boxId == ctl::kBaudSetting  ? kBaudTexts
                                : boxId == ctl::kPacketSize ? kPacketTexts
                                                            : kLevelTexts;
    BenchSession::ModuleInfo info;
    const int result = session_.WriteModuleRegister(reg, registerValue(newIndex), &info);
    if (result == 0) {
        if (info.read) {
            m.baudSettingIndex = info.baudSettingIndex;
            m.packetSizeIndex = info.packetSizeIndex;
            m.securityLevelIndex = info.securityLevelIndex;
            dialog_.ShowMembers();
        }
        const DeviceEntry &entry = *session_.currentDevice();
        dialog_.SetControlText(ctl::kHardwareInfo,
                               IsChinese() ? entry.infoChinese : entry.infoEnglish);
    }
    if (result != 0) {
        index() = oldIndex;
        dialog_.ShowMembers();
        dialog_.ShowMessage(QString::fromUtf8(texts.failChinese),
                            QString::fromUtf8(texts.failEnglish), false);
        return;
    }
    // The module was read again; the box keeps the value just written.
    index() = newIndex;
    if (boxId == ctl::kBaudSetting)
        m.baudIndex = newIndex;
    dialog_.ShowMembers();
    const int oldUnit = oldIndex >= 0 ? unit(oldIndex) : 0;
    const QString format =
        QString::fromUtf8(IsChinese() ? texts.successChinese : texts.successEnglish);
    dialog_.ShowInfo(format.arg(unit(newIndex)).arg(oldUnit).arg(unit(newIndex)), true);
}

void BenchController::OnBaudSettingChanged() {
    OnModuleSettingChanged(ctl::kBaudSetting, kBaudRegister);
}
void BenchController::OnPacketSizeChanged() {
    OnModuleSettingChanged(ctl::kPacketSize, kPacketSizeRegister);
}
void BenchController::OnSecurityLevelChanged() {
    OnModuleSettingChanged(ctl::kSecurityLevel, kSecurityLevelRegister);
}

void BenchController::OnSensorTypeChanged() {
    dialog_.ReadBoxes();
    session_.SetSensorType(dialog_.m.sensorTypeIndex);
    dialog_.SaveSettings();
}

void BenchController::Notice(const QString &text) {
    questions_.message(text, "PrintBench", MessageIcon::Exclamation);
}

bool BenchController::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    case Qt::Key_Space: return !session_.StopFlag();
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
        if (!Toggle(dialog_.DeviceOpenState)) {
            dialog_.EnableControls(0, 0, 1);
            Notice(Utf8("注意:设备打开状态已置为 关闭!"));
        } else {
            dialog_.EnableControls(1, 1, 1);
            Notice(Utf8("注意:设备打开状态已置为 打开!"));
        }
        return true;
    case Qt::Key_2:
        dialog_.tooltips().setEnabled(Toggle(dialog_.TooltipsEnabled));
        Notice(Utf8(dialog_.TooltipsEnabled ? "你已开启ToolTip提示条! √"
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
        Notice(Utf8(Toggle(session_.switches().ConSearchCounting)
                        ? "注意:连续搜索10次计数 已开启! √"
                        : "注意:连续搜索10次计数 已关闭! ※"));
        return true;
    case Qt::Key_6: {
        const bool shown = Toggle(dialog_.SpecialFunctionsShown);
        for (int id : {ctl::kQuickSearch, ctl::kDownImage, ctl::kImageChange})
            dialog_.control(id)->setVisible(shown);
        for (int id : {ctl::kUpOneFinger, ctl::kUpFingerDb})
            dialog_.control(id)->setVisible(!shown);
        return true;
    }
    case Qt::Key_7: dialog_.LoadSettings(nullptr, 1); return true;
    case Qt::Key_8:
        Notice(Utf8(Toggle(session_.switches().ImageFlipCorrection)
                        ? "注意:图像正反矫正 已启用! √"
                        : "注意:图像正反矫正 已关闭! ※"));
        return true;
    case Qt::Key_9:
        Notice(Utf8(Toggle(session_.switches().ConCaptureCounting)
                        ? "注意:连续获取图像计数 已启用! √"
                        : "注意:连续获取图像计数 已关闭! ※"));
        return true;
    case Qt::Key_W: {
        const int mode = TempPathMode.load() == 0 ? 1 : 0;
        TempPathMode = mode;
        UpdateTempImagePath(mode);
        dialog_.SaveSettings();
        dialog_.questions().message(
            Utf8(mode == 1 ? "设置临时图像路径为：当前EXE文件夹" : "设置临时图像路径为：默认路径C"),
            Utf8("<特殊功能>"), MessageIcon::None);
        return true;
    }
    case Qt::Key_M: dialog_.ShowFrameMonitor(); return true;
    // The tool menu's entries (also behind the Tools button).
    case Qt::Key_O: OnConnect(); return true;
    case Qt::Key_I: dialog_.ShowImageWindow(); return true;
    case Qt::Key_K: dialog_.ShowCommandConsole(); return true;
    case Qt::Key_E: {
        OperationContext context = Context();
        OpenEvaluationWindow(context);
        return true;
    }
    case Qt::Key_R:
        Notice(Utf8(Toggle(dialog_.LogEnabled) ? "注意:日志记录功能 已启用! √"
                                               : "注意:日志记录功能 已关闭! ※"));
        return true;
    default: return false;
    }
}

} // namespace pb
