// Open Device, the list of opened modules, selecting and closing them.
#include "../controls/busy_cursor.h"
#include "../operations/template_list.h"
#include "connect_request.h"
#include "control_ids.h"
#include "hex_and_baud.h"
#include "open_failure_note.h"
#include "print_bench_dlg.h"
#include "program_state.h"

#include <QComboBox>
#include <QTableWidget>
#include <memory>
#include <optional>

namespace ctl = pb::ctl;

namespace {

// Baud multiples in the order Open Device tries them on a serial port.
constexpr int kBaudTrialOrder[] = {6, 12, 4, 2, 1};

const char *const kOpenFailText =
    "Open device Fail. ×\r\nPlease check the DevType, Address and Password!";

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

bool VerifyPassword(DeviceHandle handle, unsigned int address, std::uint32_t password) {
    unsigned char bytes[4];
    PasswordBytes(password, bytes);
    return PSVfyPwd(handle, address, bytes) == 0;
}

} // namespace

void CPrintBenchDlg::OnOpenDevice() {
    OpenModule(nullptr);
}

bool CPrintBenchDlg::OpenModule(const pb::ConnectRequest *chosen) {
    auto lock = operations_->LockModule();
    if (chosen != nullptr) {
        // The Connect dialog's choice goes into the boxes that Open Device reads.
        m.addressText = chosen->address;
        m.passwordText = chosen->password;
        m.deviceTypeIndex = chosen->module.deviceType;
        if (chosen->module.deviceType == kDeviceCom)
            m.comIndex = chosen->module.index;
        else
            m.deviceIdIndex = chosen->module.index;
        ShowMembers();
    }
    ReadBoxes();
    auto warn = [this](const QString &text) {
        questions_->message(text, "PrintBench", pb::MessageIcon::Exclamation);
    };
    if (m.passwordText.size() != 8 || m.addressText.size() != 8) {
        warn(Utf8("Password or Address size error! It should be 8 ×"));
        return false;
    }
    std::uint32_t password = 0;
    std::uint32_t address = 0;
    const int passwordResult = ParseHex(m.passwordText, &password, questions_.get());
    const int addressResult = ParseHex(m.addressText, &address, questions_.get());
    if (passwordResult != 0 || addressResult != 0) {
        warn(Utf8("Invalid password or address! Please input again. ×"));
        return false;
    }
    auto entry = std::make_unique<DeviceEntry>();
    // Detection can take seconds on a serial port: a busy cursor, and the status text tells
    // which link and which rate is being tried. The cursor is normal again for every question.
    std::optional<pb::BusyCursor> busy;
    busy.emplace();

    if (chosen == nullptr) {
        int count = 0;
        ShowProgress(Utf8("正在查找 USB 模块..."), "Looking for USB modules...");
        PSGetUSBDevNum(&count);
        if (count < 1 && m.deviceTypeIndex == kDeviceUsb) {
            m.deviceTypeIndex = kDeviceUDisk;
            ShowMembers();
        }
        count = 0;
        ShowProgress(Utf8("正在查找 UDisk 模块..."), "Looking for UDisk modules...");
        PSGetUDiskNum(&count);
        if (count < 1 && m.deviceTypeIndex == kDeviceUDisk) {
            m.deviceTypeIndex = kDeviceCom;
            ShowMembers();
        }
    }

    DeviceHandle handle = nullptr;
    OpenFailureNote failedOpen;
    int workingMultiple = 0;
    bool found = false;
    QString name;
    switch (m.deviceTypeIndex) {
    case kDeviceUsb:
    case kDeviceUDisk: {
        const bool usb = m.deviceTypeIndex == kDeviceUsb;
        name = QString(usb ? "USB_No.%1" : "UDisk_No.%1").arg(m.deviceIdIndex);
        if (box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly) >= 0)
            CloseDeviceByName(name);
        ShowProgress(Utf8("正在打开 %1 ...").arg(name), QString("Opening %1...").arg(name));
        if (PSOpenDeviceEx(&handle, m.deviceTypeIndex, m.comIndex + 1, 6, 2, m.deviceIdIndex) ==
                0 &&
            handle != nullptr) {
            found = VerifyPassword(handle, address, password);
            if (!found) {
                PSCloseDeviceEx(handle);
                handle = nullptr;
            }
        } else {
            failedOpen.noteFailedOpen(m.deviceTypeIndex, name);
        }
        break;
    }
    case kDeviceCom: {
        busy.reset();
        const int port = chosen != nullptr ? m.comIndex : questions_->selectComPort();
        busy.emplace();
        if (port < 0 || port > 15)
            break;
        m.comIndex = port;
        ShowMembers();
        name = QString("Dev_COM%1").arg(m.comIndex + 1);
        if (box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly) >= 0)
            CloseDeviceByName(name);
        for (int multiple : kBaudTrialOrder) {
            handle = nullptr;
            ShowProgress(
                Utf8("正在尝试 COM%1, %2 波特...").arg(m.comIndex + 1).arg(multiple * 9600),
                QString("Trying COM%1 at %2 baud...").arg(m.comIndex + 1).arg(multiple * 9600));
            if (PSOpenDeviceEx(&handle, kDeviceCom, m.comIndex + 1, multiple, 2, 0) != 0 ||
                handle == nullptr) {
                failedOpen.noteFailedOpen(kDeviceCom, QString("COM%1").arg(m.comIndex + 1));
                continue;
            }
            failedOpen.forget();
            m.baudIndex = ConvertBaud(multiple, 1);
            if (VerifyPassword(handle, address, password)) {
                workingMultiple = multiple;
                found = true;
                break;
            }
            PSCloseDeviceEx(handle);
            handle = nullptr;
        }
        break;
    }
    default:
        busy.reset();
        ShowInfo(Utf8("Unknown Device Type! ×"), 0);
        warn(Utf8("Unknown Device Type! ×"));
        return false;
    }

    if (!found) {
        busy.reset();
        m.deviceTypeIndex = kDeviceUsb;
        ShowMembers();
        ShowInfo(Utf8(kOpenFailText), 0);
        // The message names why the port or module could not be opened, when it could not.
        const QString cause = failedOpen.line(IsChinese());
        warn(cause.isEmpty() ? Utf8(kOpenFailText) : Utf8(kOpenFailText) + "\r\n" + cause);
        return false;
    }

    const bool com = m.deviceTypeIndex == kDeviceCom;
    if (com)
        ShowMembers();
    int capacity = 0;
    ReadHardwareInfo(handle, address, &entry->infoChinese, &entry->infoEnglish, &capacity);
    if (com)
        PSCloseDeviceEx(handle); // the record keeps the handle value; operations reopen the port
    entry->address = address;
    entry->password = password;
    entry->handle = handle;
    entry->portNumber = m.comIndex + 1;
    entry->deviceId = m.deviceIdIndex;
    entry->deviceType = m.deviceTypeIndex;
    entry->name = name;
    entry->libraryCapacity = capacity;
    entry->baudMultiplier = com ? workingMultiple : ConvertBaud(m.baudSettingIndex, 0);
    entry->packetSizeIndex = m.packetSizeIndex;
    entry->securityLevel = m.securityLevelIndex + 1;
    const DeviceEntry &record = *deviceEntries.emplace_back(std::move(entry));
    busy.reset();

    box(ctl::kOpenedDevices)->addItem(record.name);
    box(ctl::kOpenedDevices)->setCurrentIndex(box(ctl::kOpenedDevices)->count() - 1);
    m.openedDeviceIndex = box(ctl::kOpenedDevices)->currentIndex();
    QString connection;
    if (IsChinese()) {
        SetControlText(ctl::kHardwareInfo, record.infoChinese);
        connection = Utf8(">正在与 %1 通讯.").arg(record.name);
    } else {
        connection = QString(">Connecting to %1.").arg(record.name);
        SetControlText(ctl::kHardwareInfo, record.infoEnglish);
    }
    ShowInfo(Utf8("Open device %1 Success! √\r\nSensor Type: %2")
                 .arg(record.name, box(ctl::kSensorType)->itemText(m.sensorTypeIndex)),
             1);
    SetControlText(ctl::kConnection, connection);
    EnableControls(1, 1, 1);
    control(ctl::kCancel)->setEnabled(true);
    lock.unlock();
    pb::RefreshTemplateList(*this);
    return true;
}

int CPrintBenchDlg::FindDevice(const QString &name, DeviceEntry **out) {
    if (box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return 0;
    for (const auto &entry : deviceEntries) {
        if (entry->name == name) {
            if (out != nullptr)
                *out = entry.get();
            return 1;
        }
    }
    return 0;
}

int CPrintBenchDlg::GetCurrentDevice(DeviceEntry **out) {
    if (box(ctl::kOpenedDevices)->currentIndex() < 0)
        return 0;
    return FindDevice(box(ctl::kOpenedDevices)->currentText(), out);
}

int CPrintBenchDlg::CloseDeviceByName(const QString &name) {
    const int index =
        box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return 0;
    for (auto it = deviceEntries.begin(); it != deviceEntries.end(); ++it) {
        if ((*it)->name != name)
            continue;
        if ((*it)->deviceType != kDeviceCom && (*it)->handle != nullptr)
            PSCloseDeviceEx((*it)->handle);
        if (CurrentDevice == it->get())
            CurrentDevice = nullptr;
        deviceEntries.erase(it);
        box(ctl::kOpenedDevices)->removeItem(index);
        controlAs<QTableWidget>(ctl::kTemplateList)->setRowCount(0);
        return 1;
    }
    return 0;
}

void CPrintBenchDlg::OnCloseDevice() {
    auto lock = operations_->LockModule();
    const int index = box(ctl::kOpenedDevices)->currentIndex();
    if (index < 0) {
        const QString text = Utf8("Close device failed. ×\r\nPlease select a device to close or "
                                  "you not have an opened device.");
        ShowInfo(text, 0);
        questions_->message(text, "PrintBench", pb::MessageIcon::Exclamation);
        return;
    }
    const QString name = box(ctl::kOpenedDevices)->currentText();
    if (CloseDeviceByName(name) == 1)
        ShowInfo(Utf8("Close device %1 Success! √").arg(name), 1);
    else
        ShowInfo(Utf8("Close device %1 Failed! ×").arg(name), 0);
    const int remaining = box(ctl::kOpenedDevices)->count();
    if (remaining > 0) {
        box(ctl::kOpenedDevices)->setCurrentIndex(index < remaining ? index : remaining - 1);
        lock.unlock();
        SelectedDeviceChanged();
    } else {
        EnableControls(0, 0, 1);
    }
    m.openedDeviceIndex = box(ctl::kOpenedDevices)->currentIndex();
    ShowMembers();
    SelectedPageId = -1;
}

void CPrintBenchDlg::SelectedDeviceChanged() {
    ReadBoxes();
    DeviceEntry *entry = nullptr;
    if (box(ctl::kOpenedDevices)->currentIndex() < 0 ||
        FindDevice(box(ctl::kOpenedDevices)->currentText(), &entry) == 0)
        return;
    m.addressText = QString("%1").arg(entry->address, 8, 16, QChar('0')).toUpper();
    m.passwordText = QString("%1").arg(entry->password, 8, 16, QChar('0')).toUpper();
    m.baudIndex = ConvertBaud(entry->baudMultiplier, 1);
    m.comIndex = entry->portNumber - 1;
    m.deviceIdIndex = entry->deviceId;
    m.deviceTypeIndex = entry->deviceType;
    m.baudSettingIndex = ConvertBaud(entry->baudMultiplier, 1);
    m.packetSizeIndex = entry->packetSizeIndex;
    m.securityLevelIndex = entry->securityLevel - 1;
    if (IsChinese()) {
        SetControlText(ctl::kConnection, Utf8(">正在与 %1 通讯.").arg(entry->name));
        SetControlText(ctl::kHardwareInfo, entry->infoChinese);
    } else {
        SetControlText(ctl::kConnection, QString(">Connecting to %1.").arg(entry->name));
        SetControlText(ctl::kHardwareInfo, entry->infoEnglish);
    }
    EnableControls(1, 1, 1);
    // The refresh reads the boxes: they show the selected device's values first.
    ShowMembers();
    pb::RefreshTemplateList(*this);
    NextPageId = 0;
    ShowMembers();
}
