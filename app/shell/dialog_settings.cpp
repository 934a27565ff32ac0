// info.ini, the window title and the two languages of the main dialog.
#include "../resources/texts.h"
#include "../session/bench_session.h"
#include "caption_fit.h"
#include "control_ids.h"
#include "ini_file.h"
#include "print_bench_dlg.h"

#include "../tools/evaluation_window.h"
#include "program_state.h"
#include "qt_translation.h"
#include "user_file_places.h"
#include "write_failure.h"

#include <QComboBox>
#include <array>

namespace ctl = pb::ctl;

namespace {

// Longest title and hardware text, in characters, taken from info.ini; the rest is cut off.
constexpr int kTextLimit = 79;

QString BuiltInTitle() {
    return QString::fromUtf8(IsChinese() ? pb::kTitleChinese : pb::kTitleEnglish);
}

int SensorTypeOf(const pb::IniFile &settings) {
    const int sensorType = settings.readInt("UserSetting", "SensorType", 0);
    return (sensorType < 0 || sensorType > 3) ? 0 : sensorType;
}

int TempPathModeOf(const pb::IniFile &settings) {
    const int mode = settings.readInt("UserSetting", "TempBmpPath", 0);
    return (mode == 0 || mode == 1) ? mode : 1;
}

// Writes the keys (section, key, value) into the settings file the program writes; false with
// the reason in *error at the first that fails.
bool WriteSettings(const QList<std::array<QString, 3>> &keys, QString *error) {
    if (!pb::PrepareUserFileWrite(pb::UserFile::Settings, error))
        return false;
    pb::IniFile settings(pb::UserFileToWrite(pb::UserFile::Settings));
    for (const auto &[section, key, value] : keys)
        if (!settings.writeString(section, key, value)) {
            *error = settings.error();
            return false;
        }
    return true;
}

} // namespace

void CPrintBenchDlg::LoadSettings(DeviceEntry *selected, int reset) {
    LogoPath.set(pb::UserFileToRead(pb::UserFile::Logo));
    if (reset != 0) {
        QString error;
        if (!WriteSettings({{"UserInfo", "Title", BuiltInTitle()},
                            {"UserInfo", "HardwareInfo", pb::kDefaultHardwareInfo},
                            {"UserSetting", "SensorType", "0"},
                            {"UserSetting", "TempBmpPath", "1"}},
                           &error))
            pb::ReportWriteFailure(*this, error);
    }
    const pb::IniFile settings(pb::UserFileToRead(pb::UserFile::Settings));
    if (!settings.exists())
        return;
    setWindowTitle(settings.readString("UserInfo", "Title", BuiltInTitle()).left(kTextLimit));
    if (selected == nullptr) {
        const QString product =
            settings.readString("UserInfo", "HardwareInfo", pb::kDefaultHardwareInfo)
                .left(kTextLimit);
        if (IsChinese())
            SetControlText(ctl::kHardwareInfo,
                           QString::fromUtf8("欢迎使用奥凡电子测试程序。\r\n请先打开设备..."));
        else
            SetControlText(
                ctl::kHardwareInfo,
                QString("Welcome to use %1 demo.\r\nPlease open device first...").arg(product));
    }
    m.sensorTypeIndex = SensorTypeOf(settings);
    TempPathMode = TempPathModeOf(settings);
    ShowMembers();
}

void CPrintBenchDlg::SaveSettings() {
    const pb::IniFile current(pb::UserFileToRead(pb::UserFile::Settings));
    if (!current.exists())
        return;
    ReadBoxes();
    const QString sensorType = QString::number(m.sensorTypeIndex);
    const QString mode = QString::number(TempPathMode.load());
    // An installed program that reads the system's settings (or those beside the program) does
    // not copy them into the user's folder just to store the values it read from them.
    if (current.path() != pb::UserFileToWrite(pb::UserFile::Settings) &&
        SensorTypeOf(current) == m.sensorTypeIndex && TempPathModeOf(current) == TempPathMode)
        return;
    QString error;
    if (!WriteSettings(
            {{"UserSetting", "SensorType", sensorType}, {"UserSetting", "TempBmpPath", mode}},
            &error))
        pb::ReportWriteFailure(*this, error);
}

void CPrintBenchDlg::ApplyLanguage(int languageId) {
    pb::ApplyQtTranslation(languageId);
    DeviceEntry *selected = session_->currentDevice();
    const bool chinese = languageId == pb::kChineseLanguageId;
    for (const pb::Caption &caption : pb::CaptionTable()) {
        const QString text = QString::fromUtf8(chinese ? caption.chinese : caption.english);
        if (caption.id == 0)
            setWindowTitle(text);
        else
            SetControlText(caption.id, text);
    }
    // Every caption shows whole in the language just written.
    pb::FitCaptions(CaptionedControls());
    RenewToolWindows();
    if (auto *evaluation = findChild<pb::EvaluationWindow *>("EvaluationWindow"))
        evaluation->Retranslate();
    if (selected != nullptr) {
        SetControlText(ctl::kHardwareInfo, chinese ? selected->infoChinese : selected->infoEnglish);
        SetControlText(ctl::kConnection,
                       chinese ? QString::fromUtf8(">正在与 %1 通讯").arg(selected->name)
                               : QString(">Connectint to %1").arg(selected->name));
    } else {
        SetControlText(ctl::kHardwareInfo,
                       chinese ? QString::fromUtf8("欢迎使用奥凡电子指纹模块测试程序。\r\n"
                                                   "请先打开设备...")
                               : QString("Welcome to use Orvane Electronics Fingerprint "
                                         "Modules demo.\r\nPlease open device first..."));
        SetControlText(ctl::kConnection, chinese ? QString::fromUtf8(">正在与 ? 通讯...")
                                                 : QString(">Connecting to ?..."));
    }
    LoadSettings(selected, 0);
}

// The boxes are read first because the choice is taken from m. Index 0 is Chinese; any other index
// sets LanguageId to 0. LanguageId is set before ApplyLanguage runs.
void CPrintBenchDlg::OnLanguageChanged() {
    ReadBoxes();
    LanguageId = m.languageIndex == 0 ? pb::kChineseLanguageId : 0;
    ApplyLanguage(LanguageId);
    ShowLogo();
}

QList<QWidget *> CPrintBenchDlg::CaptionedControls() const {
    QList<QWidget *> controls;
    for (const pb::Caption &caption : pb::CaptionTable())
        if (caption.id != 0 && caption.id != ctl::kInfo)
            if (QWidget *widget = control(caption.id))
                controls << widget;
    if (auto *label = findChild<QWidget *>("languageLabel"))
        controls << label;
    // The boxes an operator sees; each of their items has to fit as well.
    for (int id : {ctl::kLanguage, ctl::kBaudSetting, ctl::kPacketSize, ctl::kSecurityLevel,
                   ctl::kSensorType})
        controls << control(id);
    return controls;
}
