// info.ini, the window title and the two languages of the main dialog.
#include "../resources/texts.h"
#include "caption_fit.h"
#include "ini_file.h"
#include "print_bench_dlg.h"
#include "program_paths.h"
#include "program_state.h"
#include "qt_translation.h"

#include <QComboBox>

namespace {

// Longest title and hardware text, in characters, taken from info.ini; the rest is cut off.
constexpr int kTextLimit = 79;

QString BuiltInTitle() {
    return QString::fromUtf8(IsChinese() ? pb::kTitleChinese : pb::kTitleEnglish);
}

pb::IniFile SettingsFile() {
    return pb::IniFile(pb::ProgramFolder() + "/info.ini");
}

} // namespace

// Takes over info.ini, after writing the defaults into it when reset is not 0. A null selected
// means that no device is open, and only then is the welcome text written to 1008.
void CPrintBenchDlg::LoadSettings(DeviceEntry *selected, int reset) {
    // Set before the check for info.ini, so ShowLogo has its path even when there are no settings.
    LogoPath.set(pb::ProgramFolder() + "/Logo.bmp");
    pb::IniFile settings = SettingsFile();
    if (reset != 0) {
        settings.writeString("UserInfo", "Title", BuiltInTitle());
        settings.writeString("UserInfo", "HardwareInfo", pb::kDefaultHardwareInfo);
        settings.writeString("UserSetting", "SensorType", "0");
        settings.writeString("UserSetting", "TempBmpPath", "1");
    }
    // Without the file the title, the sensor type and the path mode keep their present values.
    if (!settings.exists())
        return;
    setWindowTitle(settings.readString("UserInfo", "Title", BuiltInTitle()).left(kTextLimit));
    if (selected == nullptr) {
        const QString product =
            settings.readString("UserInfo", "HardwareInfo", pb::kDefaultHardwareInfo)
                .left(kTextLimit);
        if (IsChinese())
            SetControlText(1008,
                           QString::fromUtf8("欢迎使用奥凡电子测试程序。\r\n请先打开设备..."));
        else
            SetControlText(
                1008,
                QString("Welcome to use %1 demo.\r\nPlease open device first...").arg(product));
    }
    const int sensorType = settings.readInt("UserSetting", "SensorType", 0);
    // Valid indexes are 0 to 3; a stored 4 or -1 falls back to 0.
    m.sensorTypeIndex = (sensorType < 0 || sensorType > 3) ? 0 : sensorType;
    const int mode = settings.readInt("UserSetting", "TempBmpPath", 0);
    // A missing entry reads as 0 and stays 0, while a stored value such as 5 becomes 1.
    TempPathMode = (mode == 0 || mode == 1) ? mode : 1;
    ShowMembers();
}

void CPrintBenchDlg::SaveSettings() {
    pb::IniFile settings = SettingsFile();
    // Saving updates an existing info.ini and does not create one.
    if (!settings.exists())
        return;
    ReadBoxes();
    settings.writeString("UserSetting", "SensorType", QString::number(m.sensorTypeIndex));
    settings.writeString("UserSetting", "TempBmpPath", QString::number(TempPathMode.load()));
}

// Rewrites every text for the language. The order matters: captions are written before they are
// fitted, and LoadSettings comes last, so a title from info.ini replaces the one from the caption
// table. LoadSettings chooses its language by IsChinese(), not by languageId, so the two must
// agree when this is called.
void CPrintBenchDlg::ApplyLanguage(int languageId) {
    pb::ApplyQtTranslation(languageId);
    DeviceEntry *selected = nullptr;
    // With nothing chosen in the box the index is -1, selected stays null and the welcome texts
    // are used.
    if (box(1036)->currentIndex() >= 0)
        FindDevice(box(1036)->currentText(), &selected);
    const bool chinese = languageId == pb::kChineseLanguageId;
    for (const pb::Caption &caption : pb::CaptionTable()) {
        const QString text = QString::fromUtf8(chinese ? caption.chinese : caption.english);
        // Id 0 in the table stands for the window title, which is no control.
        if (caption.id == 0)
            setWindowTitle(text);
        else
            SetControlText(caption.id, text);
    }
    // Every caption shows whole in the language just written.
    pb::FitCaptions(CaptionedControls());
    RenewToolWindows();
    if (selected != nullptr) {
        SetControlText(1008, chinese ? selected->infoChinese : selected->infoEnglish);
        SetControlText(1009, chinese ? QString::fromUtf8(">正在与 %1 通讯").arg(selected->name)
                                     : QString(">Connectint to %1").arg(selected->name));
    } else {
        SetControlText(1008, chinese ? QString::fromUtf8("欢迎使用奥凡电子指纹模块测试程序。\r\n"
                                                         "请先打开设备...")
                                     : QString("Welcome to use Orvane Electronics Fingerprint "
                                               "Modules demo.\r\nPlease open device first..."));
        SetControlText(1009, chinese ? QString::fromUtf8(">正在与 ? 通讯...")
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
    // Left out are the window title (0) and the information area (1010), whose text changes with
    // each message. Ids without a control are skipped.
    for (const pb::Caption &caption : pb::CaptionTable())
        if (caption.id != 0 && caption.id != 1010)
            if (QWidget *widget = control(caption.id))
                controls << widget;
    // This label is found by its object name, not by an id.
    if (auto *label = findChild<QWidget *>("languageLabel"))
        controls << label;
    // The boxes an operator sees; each of their items has to fit as well.
    for (int id : {1056, 1067, 1068, 1069, 1076})
        controls << control(id);
    return controls;
}
