// Open Device, the list of opened modules, selecting and closing them: the controller's part
// (the boxes and texts); the records are the session's.
#include "bench_controller.h"

#include "../controls/busy_cursor.h"
#include "../operations/template_list.h"
#include "../session/bench_session.h"
#include "connect_request.h"
#include "control_ids.h"
#include "hex_and_baud.h"
#include "open_failure_note.h"
#include "operation_frame.h"
#include "print_bench_dlg.h"
#include "program_state.h"
#include "questions.h"

#include <QComboBox>
#include <QTableWidget>
#include <memory>
#include <optional>

namespace pb {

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

void BenchController::OnOpenDevice() {
    OpenModule(nullptr);
}

bool BenchController::OpenModule(const ConnectRequest *chosen) {
    CPrintBenchDlg::Members &m = dialog_.m;
    auto lock = session_.Operations().LockModule();
    if (chosen != nullptr) {
        // The Connect dialog's choice goes into the boxes that Open Device reads.
        m.addressText = chosen->address;
        m.passwordText = chosen->password;
        m.deviceTypeIndex = chosen->module.deviceType;
        if (chosen->module.deviceType == kDeviceCom)
            m.comIndex = chosen->module.index;
        else
            m.deviceIdIndex = chosen->module.index;
        dialog_.ShowMembers();
    }
    dialog_.ReadBoxes();
    auto warn = [this](const QString &text) {
        questions_.message(text, "PrintBench", MessageIcon::Exclamation);
    };
    if (m.passwordText.size() != 8 || m.addressText.size() != 8) {
        warn(Utf8("Password or Address size error! It should be 8 ×"));
        return false;
    }
    std::uint32_t password = 0;
    std::uint32_t address = 0;
    const int passwordResult = ParseHex(m.passwordText, &password, &questions_);
    const int addressResult = ParseHex(m.addressText, &address, &questions_);
    if (passwordResult != 0 || addressResult != 0) {
        warn(Utf8("Invalid password or address! Please input again. ×"));
        return false;
    }
    auto entry = std::make_unique<DeviceEntry>();
    // Detection can take seconds on a serial port: a busy cursor, and the status text tells
    // which link and which rate is being tried. The cursor is normal again for every question.
    std::optional<BusyCursor> busy;
    busy.emplace();

    if (chosen == nullptr) {
        int count = 0;
        dialog_.ShowProgress(Utf8("正在查找 USB 模块..."), "Looking for USB modules...");
        PSGetUSBDevNum(&count);
        if (count < 1 && m.deviceTypeIndex == kDeviceUsb) {
            m.deviceTypeIndex = kDeviceUDisk;
            dialog_.ShowMembers();
        }
        count = 0;
        dialog_.ShowProgress(Utf8("正在查找 UDisk 模块..."), "Looking for UDisk modules...");
        PSGetUDiskNum(&count);
        if (count < 1 && m.deviceTypeIndex == kDeviceUDisk) {
            m.deviceTypeIndex = kDeviceCom;
            dialog_.ShowMembers();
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
        if (dialog_.box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly) >= 0)
            CloseDeviceByName(name);
        dialog_.ShowProgress(Utf8("正在打开 %1 ...").arg(name), QString("Opening %1...").arg(name));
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
        const int port = chosen != nullptr ? m.comIndex : questions_.selectComPort();
        busy.emplace();
        if (port < 0 || port > 15)
            break;
        m.comIndex = port;
        dialog_.ShowMembers();
        name = QString("Dev_COM%1").arg(m.comIndex + 1);
        if (dialog_.box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly) >= 0)
            CloseDeviceByName(name);
        for (int multiple : kBaudTrialOrder) {
            handle = nullptr;
            dialog_.ShowProgress(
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
        dialog_.ShowInfo(Utf8("Unknown Device Type! ×"), 0);
        warn(Utf8("Unknown Device Type! ×"));
        return false;
    }

    if (!found) {
        busy.reset();
        m.deviceTypeIndex = kDeviceUsb;
        dialog_.ShowMembers();
        dialog_.ShowInfo(Utf8(kOpenFailText), 0);
        // The message names why the port or module could not be opened, when it could not.
        const QString cause = failedOpen.line(IsChinese());
        warn(cause.isEmpty() ? Utf8(kOpenFailText) : Utf8(kOpenFailText) + "\r\n" + cause);
        return false;
    }

    const bool com = m.deviceTypeIndex == kDeviceCom;
    if (com)
        dialog_.ShowMembers();
    BenchSession::ModuleInfo info;
    if (BenchSession::ReadHardwareInfo(handle, address, &info) == 0) {
        entry->infoChinese = info.chinese;
        entry->infoEnglish = info.english;
        m.baudSettingIndex = info.baudSettingIndex;
        m.packetSizeIndex = info.packetSizeIndex;
        m.securityLevelIndex = info.securityLevelIndex;
        dialog_.ShowMembers();
    }
    if (com)
        PSCloseDeviceEx(handle); // the record keeps the handle value; operations reopen the port
    entry->address = address;
    entry->password = password;
    entry->handle = handle;
    entry->portNumber = m.comIndex + 1;
    entry->deviceId = m.deviceIdIndex;
    entry->deviceType = m.deviceTypeIndex;
    entry->name = name;
    entry->libraryCapacity = info.capacity;
    entry->baudMultiplier = com ? workingMultiple : ConvertBaud(m.baudSettingIndex, 0);
    entry->packetSizeIndex = m.packetSizeIndex;
    entry->securityLevel = m.securityLevelIndex + 1;
    const DeviceEntry &record = session_.AddDevice(std::move(entry));
    busy.reset();

    dialog_.box(ctl::kOpenedDevices)->addItem(record.name);
    dialog_.box(ctl::kOpenedDevices)
        ->setCurrentIndex(dialog_.box(ctl::kOpenedDevices)->count() - 1);
    m.openedDeviceIndex = dialog_.box(ctl::kOpenedDevices)->currentIndex();
    QString connection;
    if (IsChinese()) {
        dialog_.SetControlText(ctl::kHardwareInfo, record.infoChinese);
        connection = Utf8(">正在与 %1 通讯.").arg(record.name);
    } else {
        connection = QString(">Connecting to %1.").arg(record.name);
        dialog_.SetControlText(ctl::kHardwareInfo, record.infoEnglish);
    }
    dialog_.ShowInfo(
        Utf8("Open device %1 Success! √\r\nSensor Type: %2")
            .arg(record.name, dialog_.box(ctl::kSensorType)->itemText(m.sensorTypeIndex)),
        1);
    dialog_.SetControlText(ctl::kConnection, connection);
    dialog_.EnableControls(1, 1, 1);
    dialog_.control(ctl::kCancel)->setEnabled(true);
    lock.unlock();
    OperationContext context = Context();
    RefreshTemplateList(context);
    return true;
}

bool BenchController::CloseDeviceByName(const QString &name) {
    QComboBox *opened = dialog_.box(ctl::kOpenedDevices);
    const int index = opened->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 || !session_.CloseDevice(name))
        return false;
    opened->removeItem(index);
    dialog_.templateList().setRowCount(0);
    return true;
}

void BenchController::OnCloseDevice() {
    auto lock = session_.Operations().LockModule();
    const int index = dialog_.box(ctl::kOpenedDevices)->currentIndex();
    if (index < 0) {
        const QString text = Utf8("Close device failed. ×\r\nPlease select a device to close or "
                                  "you not have an opened device.");
        dialog_.ShowInfo(text, 0);
        questions_.message(text, "PrintBench", MessageIcon::Exclamation);
        return;
    }
    const QString name = dialog_.box(ctl::kOpenedDevices)->currentText();
    if (CloseDeviceByName(name))
        dialog_.ShowInfo(Utf8("Close device %1 Success! √").arg(name), 1);
    else
        dialog_.ShowInfo(Utf8("Close device %1 Failed! ×").arg(name), 0);
    const int remaining = dialog_.box(ctl::kOpenedDevices)->count();
    if (remaining > 0) {
        dialog_.box(ctl::kOpenedDevices)
            ->setCurrentIndex(index < remaining ? index : remaining - 1);
        lock.unlock();
        SelectedDeviceChanged();
    } else {
        dialog_.EnableControls(0, 0, 1);
    }
    dialog_.m.openedDeviceIndex = dialog_.box(ctl::kOpenedDevices)->currentIndex();
    dialog_.ShowMembers();
    SelectedPageId = -1;
}

void BenchController::SelectedDeviceChanged() {
    CPrintBenchDlg::Members &m = dialog_.m;
    dialog_.ReadBoxes();
    QComboBox *opened = dialog_.box(ctl::kOpenedDevices);
    const DeviceEntry *entry =
        opened->currentIndex() < 0 ? nullptr : session_.FindDevice(opened->currentText());
    if (entry == nullptr)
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
        dialog_.SetControlText(ctl::kConnection, Utf8(">正在与 %1 通讯.").arg(entry->name));
        dialog_.SetControlText(ctl::kHardwareInfo, entry->infoChinese);
    } else {
        dialog_.SetControlText(ctl::kConnection, QString(">Connecting to %1.").arg(entry->name));
        dialog_.SetControlText(ctl::kHardwareInfo, entry->infoEnglish);
    }
    dialog_.EnableControls(1, 1, 1);
    // The refresh reads the boxes: they show the selected device's values first.
    dialog_.ShowMembers();
    OperationContext context = Context();
    RefreshTemplateList(context);
    NextPageId = 0;
    dialog_.ShowMembers();
}

} // namespace pb
