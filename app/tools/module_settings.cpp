// The module's settings as the main dialog shows and changes them: hardware information, the
// baud rate, packet size and security level registers, and the sensor type.
#include "../shell/control_ids.h"
#include "../shell/hex_and_baud.h"
#include "../shell/print_bench_dlg.h"
#include "../shell/program_state.h"
#include "hardware_info.h"
#include "module/info_page.h"
#include "templates/sensor_types.h"

#include <QComboBox>
#include <chrono>
#include <thread>

namespace ctl = pb::ctl;

namespace {

// Both success texts take three arguments: the new value, the old value and the new value again. A
// changed text must keep the three placeholders in that order.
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

} // namespace

int CPrintBenchDlg::ReadHardwareInfo(DeviceHandle handle, unsigned int address, QString *chinese,
                                     QString *english, int *capacity) {
    // The module needs a moment after the open (or a register write) before it answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unsigned char page[benchcore::kInfoPageBytes] = {};
    const int result = PSReadInfPage(handle, address, page);
    if (result != PS_OK)
        return result;
    const pb::HardwareInfo info = pb::ParseInformationPage(page);
    if (chinese != nullptr)
        *chinese = info.chinese;
    if (english != nullptr)
        *english = info.english;
    if (capacity != nullptr)
        *capacity = info.capacity;
    m.baudSettingIndex = info.baudSettingIndex;
    m.packetSizeIndex = info.packetSizeIndex;
    m.securityLevelIndex = info.securityLevelIndex;
    ShowMembers();
    return 0;
}

int CPrintBenchDlg::WriteModuleRegister(int reg, int value) {
    ReadBoxes();
    if (GetCurrentDevice(&CurrentDevice) == 0) {
        CurrentDevice = nullptr;
        ShowMessage(QString::fromUtf8("未选择要操作的设备! ×"),
                    "Please choose a device to operate. ", 0);
        return -1;
    }
    auto lock = operations_->LockModule();
    DeviceEntry &entry = *CurrentDevice;
    int result = 0;
    {
        pb::ModuleLink link(entry);
        if (!link.isOpen()) {
            EnableControls(1, 1, 1);
            return -1;
        }
        EnableControls(0, 1, 0);
        result = PSWriteReg(link.handle(), link.address(), reg, value);
    }
    if (result == 0) {
        if (reg == 4)
            entry.baudMultiplier = value;
        else if (reg == 5)
            entry.securityLevel = value;
        else if (reg == 6)
            entry.packetSizeIndex = value;
        // Reopened with the new parameters, which a COM link needs after a baud or size change.
        pb::ModuleLink link(entry);
        if (link.isOpen()) {
            QString chinese, english;
            int capacity = 0;
            // A failed re-read keeps the texts the record already has.
            if (ReadHardwareInfo(link.handle(), link.address(), &chinese, &english, &capacity) ==
                0) {
                entry.infoChinese = chinese;
                entry.infoEnglish = english;
            }
        }
        SetControlText(ctl::kHardwareInfo, IsChinese() ? entry.infoChinese : entry.infoEnglish);
    }
    EnableControls(1, 1, 1);
    return result;
}

void CPrintBenchDlg::OnModuleSettingChanged(int boxId, int reg) {
    const int oldIndex = boxId == ctl::kBaudSetting  ? m.baudSettingIndex
                         : boxId == ctl::kPacketSize ? m.packetSizeIndex
                                                     : m.securityLevelIndex;
    ReadBoxes();
    const int newIndex = boxId == ctl::kBaudSetting  ? m.baudSettingIndex
                         : boxId == ctl::kPacketSize ? m.packetSizeIndex
                                                     : m.securityLevelIndex;
    // Register values and the units the texts report them in.
    auto registerValue = [boxId](int index) {
        return boxId == ctl::kBaudSetting  ? ConvertBaud(index, 0)
               : boxId == ctl::kPacketSize ? index
                                           : index + 1;
    };
    auto unit = [boxId](int index) {
        return boxId == ctl::kBaudSetting  ? ConvertBaud(index, 0) * 9600
               : boxId == ctl::kPacketSize ? 32 << index
                                           : index + 1;
    };
    const SettingTexts &texts = boxId == ctl::kBaudSetting  ? kBaudTexts
                                : boxId == ctl::kPacketSize ? kPacketTexts
                                                            : kLevelTexts;
    const int result = WriteModuleRegister(reg, registerValue(newIndex));
    if (result != 0) {
        (boxId == ctl::kBaudSetting  ? m.baudSettingIndex
         : boxId == ctl::kPacketSize ? m.packetSizeIndex
                                     : m.securityLevelIndex) = oldIndex;
        ShowMembers();
        ShowMessage(QString::fromUtf8(texts.failChinese), QString::fromUtf8(texts.failEnglish), 0);
        return;
    }
    // WriteModuleRegister re-read the module; the box keeps the value just written.
    (boxId == ctl::kBaudSetting  ? m.baudSettingIndex
     : boxId == ctl::kPacketSize ? m.packetSizeIndex
                                 : m.securityLevelIndex) = newIndex;
    if (boxId == ctl::kBaudSetting)
        m.baudIndex = newIndex;
    ShowMembers();
    const int oldUnit = oldIndex >= 0 ? unit(oldIndex) : 0;
    const QString format =
        QString::fromUtf8(IsChinese() ? texts.successChinese : texts.successEnglish);
    ShowInfo(format.arg(unit(newIndex)).arg(oldUnit).arg(unit(newIndex)), 1);
}

void CPrintBenchDlg::OnBaudSettingChanged() {
    OnModuleSettingChanged(ctl::kBaudSetting, 4);
}
void CPrintBenchDlg::OnPacketSizeChanged() {
    OnModuleSettingChanged(ctl::kPacketSize, 6);
}
void CPrintBenchDlg::OnSecurityLevelChanged() {
    OnModuleSettingChanged(ctl::kSecurityLevel, 5);
}

// Copies the chosen sensor type's capture counts and template length into the program-wide
// settings and saves them. The device library is given the same template length, so that both
// sides work with one size.
void CPrintBenchDlg::OnSensorTypeChanged() {
    ReadBoxes();
    UseEnrollCapture = 0;
    const benchcore::SensorType &type = benchcore::SensorTypeAt(m.sensorTypeIndex);
    EnrollBufferCount = type.bufferCount;
    EnrollCaptureCount = type.captureCount;
    UseEnrollCapture = type.enrollCapture ? 1 : 0;
    TemplateCharLength = type.templateLength;
    PSSetCharLen(type.templateLength);
    SaveSettings();
}
