// Open Device, the list of opened modules, selecting and closing them: the controller's part
// (the boxes and texts); the records are the session's.
#include "bench_controller.h"

#include "../controls/busy_cursor.h"
#include "../operations/template_file.h"
#include "../operations/template_list.h"
#include "../session/bench_session.h"
#include "../session/module_opening.h"
#include "../session/opening_failure.h"
#include "connect_request.h"
#include "control_ids.h"
#include "hex_and_baud.h"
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

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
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
    // Detection can take seconds on a serial port: it runs off the dialog's thread, which keeps
    // painting and answering Cancel and Esc; a busy cursor, and the status text tells which link
    // and which rate is being tried. The cursor is normal again for every question.
    std::optional<BusyCursor> busy;
    busy.emplace();
    auto cancelled = [&] {
        busy.reset();
        m.deviceTypeIndex = kDeviceUsb;
        dialog_.ShowMembers();
        dialog_.ShowMessage(Utf8("操作被取消!"), "The operation was canceled.", true);
        return false;
    };

    if (chosen == nullptr) {
        benchcore::KindFound kind;
        const int start = m.deviceTypeIndex;
        opening_->run([&](const benchcore::OpeningControl &control) {
            kind = benchcore::FindModuleKind(start, control);
        });
        if (kind.cancelled || opening_->cancelRequested())
            return cancelled();
        if (kind.deviceType != m.deviceTypeIndex) {
            m.deviceTypeIndex = kind.deviceType;
            dialog_.ShowMembers();
        }
    }

    benchcore::OpeningRequest request;
    request.deviceType = m.deviceTypeIndex;
    request.com = m.comIndex + 1;
    request.deviceIndex = m.deviceIdIndex;
    request.addresses = {address};
    request.passwords = {benchcore::PasswordBytes(password)};
    QString name;
    switch (m.deviceTypeIndex) {
    case kDeviceUsb:
    case kDeviceUDisk: break;
    case kDeviceCom: {
        busy.reset();
        const int port = chosen != nullptr ? m.comIndex : questions_.selectComPort();
        busy.emplace();
        if (port < 0 || port > 15) {
            request.deviceType = -1; // cancelled: nothing is tried
            break;
        }
        m.comIndex = port;
        dialog_.ShowMembers();
        request.com = m.comIndex + 1;
        break;
    }
    default:
        busy.reset();
        dialog_.ShowInfo(Utf8("Unknown Device Type! ×"), 0);
        warn(Utf8("Unknown Device Type! ×"));
        return false;
    }

    // The information page and the index table are read on the same worker right after the
    // password check, so that the dialog's thread never waits for the module.
    benchcore::OpeningResult opened;
    BenchSession::ModuleInfo info;
    QList<int> listedPages;
    if (request.deviceType != -1) {
        name = QString::fromStdString(benchcore::ModuleName(
            request.deviceType,
            request.deviceType == kDeviceCom ? request.com : request.deviceIndex));
        if (dialog_.box(ctl::kOpenedDevices)->findText(name, Qt::MatchExactly) >= 0)
            CloseDeviceByName(name);
        opening_->run([&](const benchcore::OpeningControl &control) {
            opened = benchcore::OpenModuleLink(request, control);
            if (opened.outcome != benchcore::OpeningOutcome::Opened)
                return;
            BenchSession::ReadHardwareInfo(opened.handle, address, &info);
            if (!KeepsOwnTemplateFile(info.capacity))
                listedPages = ReadListedPages(opened.handle, address, info.capacity);
            if (request.deviceType == kDeviceCom)
                PSCloseDeviceEx(opened.handle); // the record keeps the handle value
        });
        if (request.deviceType == kDeviceCom && opened.lastOpenedMultiple != 0)
            m.baudIndex = ConvertBaud(opened.lastOpenedMultiple, 1);
    }
    if (opened.outcome == benchcore::OpeningOutcome::Opened && opening_->cancelRequested()) {
        // Cancel came during the attempt that found the module: nothing is added.
        if (request.deviceType != kDeviceCom)
            PSCloseDeviceEx(opened.handle);
        opened.outcome = benchcore::OpeningOutcome::Cancelled;
    }
    DeviceHandle handle = opened.handle;
    const int workingMultiple = opened.baudMultiple;

    if (opened.outcome != benchcore::OpeningOutcome::Opened) {
        if (opened.outcome == benchcore::OpeningOutcome::Cancelled)
            return cancelled();
        busy.reset();
        m.deviceTypeIndex = kDeviceUsb;
        dialog_.ShowMembers();
        const QString failure = OpenFailureText(opened, IsChinese());
        dialog_.ShowInfo(failure, 0);
        // The message names why the port or module could not be opened, when it could not.
        const QString cause = OpenFailureCause(
            opened, request.deviceType,
            request.deviceType == kDeviceCom ? QString("COM%1").arg(request.com) : name,
            IsChinese());
        warn(cause.isEmpty() ? failure : failure + "\r\n" + cause);
        return false;
    }

    const bool com = m.deviceTypeIndex == kDeviceCom;
    if (com)
        dialog_.ShowMembers();
    if (info.read) {
        entry->infoChinese = info.chinese;
        entry->infoEnglish = info.english;
        m.baudSettingIndex = info.baudSettingIndex;
        m.packetSizeIndex = info.packetSizeIndex;
        m.securityLevelIndex = info.securityLevelIndex;
        dialog_.ShowMembers();
    }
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
    ShowTemplateList(context, listedPages);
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
    dialog_.SetSelectedPageId(-1);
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
    session_.SetNextPageId(0);
    dialog_.ShowMembers();
}

} // namespace pb
