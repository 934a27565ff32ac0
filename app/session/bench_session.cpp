#include "bench_session.h"

#include "../shell/operation_frame.h"
#include "../tools/hardware_info.h"
#include "bench_display.h"
#include "module/info_page.h"
#include "templates/sensor_types.h"

#include <chrono>
#include <thread>

namespace pb {

namespace {

// The module needs a moment after the open (or a register write) before it answers.
constexpr std::chrono::milliseconds kSettleTime(200);

// Registers that the record keeps a copy of.
constexpr int kBaudRegister = 4;
constexpr int kSecurityLevelRegister = 5;
constexpr int kPacketSizeRegister = 6;

} // namespace

BenchSession::BenchSession(BenchDisplay &display, QObject *parent)
    : QObject(parent), display_(display),
      operations_(std::make_unique<OperationFrame>(display, *this)) {}

BenchSession::~BenchSession() {
    // Nobody hears from a session that is going: the view may be half gone already.
    blockSignals(true);
    operations_->RequestStop();
    operations_->WaitForWorkers();
    CloseAllDevices();
}

bool BenchSession::StopFlag() const {
    return operations_->StopFlag();
}

void BenchSession::SetStopFlag(bool stop) {
    operations_->SetStopFlag(stop);
}

DeviceEntry *BenchSession::FindDevice(const QString &name) const {
    for (const auto &entry : devices_)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

bool BenchSession::GetCurrentDevice(DeviceEntry **out) const {
    if (current_ == nullptr)
        return false;
    if (out != nullptr)
        *out = current_;
    return true;
}

void BenchSession::SelectDevice(const QString &name) {
    DeviceEntry *selected = name.isEmpty() ? nullptr : FindDevice(name);
    if (selected == current_)
        return;
    current_ = selected;
    emit currentDeviceChanged();
}

DeviceEntry &BenchSession::AddDevice(std::unique_ptr<DeviceEntry> entry) {
    CloseDevice(entry->name);
    DeviceEntry &record = *devices_.emplace_back(std::move(entry));
    emit devicesChanged();
    SelectDevice(record.name);
    return record;
}

bool BenchSession::CloseDevice(const QString &name) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if ((*it)->name != name)
            continue;
        // A COM record's link is closed already (the reopen rule).
        if ((*it)->deviceType != kDeviceCom && (*it)->handle != nullptr)
            PSCloseDeviceEx((*it)->handle);
        const bool wasCurrent = current_ == it->get();
        devices_.erase(it);
        if (wasCurrent) {
            current_ = nullptr;
            emit currentDeviceChanged();
        }
        emit devicesChanged();
        return true;
    }
    return false;
}

void BenchSession::CloseAllDevices() {
    while (!devices_.empty())
        CloseDevice(devices_.front()->name);
}

int BenchSession::ReadHardwareInfo(DeviceHandle handle, unsigned int address, ModuleInfo *info) {
    std::this_thread::sleep_for(kSettleTime);
    unsigned char page[benchcore::kInfoPageBytes] = {};
    const int result = PSReadInfPage(handle, address, page);
    if (result != PS_OK)
        return result;
    const HardwareInfo parsed = ParseInformationPage(page);
    info->chinese = parsed.chinese;
    info->english = parsed.english;
    info->capacity = parsed.capacity;
    info->baudSettingIndex = parsed.baudSettingIndex;
    info->packetSizeIndex = parsed.packetSizeIndex;
    info->securityLevelIndex = parsed.securityLevelIndex;
    info->read = true;
    return 0;
}

int BenchSession::WriteModuleRegister(int reg, int value, ModuleInfo *info) {
    DeviceEntry *selected = operations_->SelectDevice();
    if (selected == nullptr)
        return -1;
    auto lock = operations_->LockModule();
    DeviceEntry &entry = *selected;
    int result = 0;
    {
        ModuleLink link(entry);
        if (!link.isOpen()) {
            display_.EnableControls(true, true, true);
            return -1;
        }
        display_.EnableControls(false, true, false);
        result = PSWriteReg(link.handle(), link.address(), reg, value);
    }
    if (result == 0) {
        if (reg == kBaudRegister)
            entry.baudMultiplier = value;
        else if (reg == kSecurityLevelRegister)
            entry.securityLevel = value;
        else if (reg == kPacketSizeRegister)
            entry.packetSizeIndex = value;
        // Reopened with the new parameters, which a COM link needs after a baud or size change.
        ModuleLink link(entry);
        // A failed re-read keeps the texts the record already has.
        if (link.isOpen() && ReadHardwareInfo(link.handle(), link.address(), info) == 0) {
            entry.infoChinese = info->chinese;
            entry.infoEnglish = info->english;
        }
    }
    display_.EnableControls(true, true, true);
    return result;
}

BenchSession::SensorSettings BenchSession::sensorSettings() const {
    std::lock_guard lock(sensorMutex_);
    return sensor_;
}

void BenchSession::SetSensorType(int index) {
    const benchcore::SensorType &type = benchcore::SensorTypeAt(index);
    {
        std::lock_guard lock(sensorMutex_);
        sensor_.EnrollBufferCount = type.bufferCount;
        sensor_.EnrollCaptureCount = type.captureCount;
        sensor_.UseEnrollCapture = type.enrollCapture;
        sensor_.TemplateCharLength = type.templateLength;
    }
    PSSetCharLen(type.templateLength);
}

bool BenchSession::busy() const {
    return operations_->busy();
}

void BenchSession::NoteBusy() {
    const bool now = busy();
    if (now == announcedBusy_)
        return;
    announcedBusy_ = now;
    emit busyChanged(now);
}

} // namespace pb
