// The modules the bench has open and the frame every module operation runs in. Widget-free:
// the view follows it through its signals and shows what it reports through BenchDisplay.
#pragma once

#include "../operations/last_image.h"
#include "../shell/device_entry.h"
#include "bench_switches.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace pb {

class BenchDisplay;
class OperationFrame;

class BenchSession : public QObject {
    Q_OBJECT
  public:
    explicit BenchSession(BenchDisplay &display, QObject *parent = nullptr);
    // Stops and waits for the workers, then closes every module.
    ~BenchSession() override;

    // The opened modules in opening order.
    const DeviceEntryList &devices() const { return devices_; }
    // The record listed under name, or null.
    DeviceEntry *FindDevice(const QString &name) const;
    // The record the operator selected (the device an operation works on), or null.
    DeviceEntry *currentDevice() const { return current_; }
    // The selected record into *out (when out is not null); false when none is selected.
    bool GetCurrentDevice(DeviceEntry **out) const;
    // Selects the record listed under name (none for an empty or unknown name).
    void SelectDevice(const QString &name);

    // Lists a module just opened (replacing one of the same name) and selects it.
    DeviceEntry &AddDevice(std::unique_ptr<DeviceEntry> entry);
    // Closes the module listed under name and drops its record; false when none is listed.
    bool CloseDevice(const QString &name);
    void CloseAllDevices();

    // Reads the module's information page (after the pause the module needs) into the texts,
    // the capacity and the register indices; 0 or the library's code.
    struct ModuleInfo {
        QString chinese, english;
        int capacity = 0;
        int baudSettingIndex = -1, packetSizeIndex = -1, securityLevelIndex = -1;
        bool read = false; // the page was read; the fields above hold its values
    };
    static int ReadHardwareInfo(DeviceHandle handle, unsigned int address, ModuleInfo *info);
    // Writes a module register of the selected device and reads its information again into
    // *info and the record; 0, the library's code, or -1 when no device is selected (the
    // no-device text shown) or its link cannot be opened.
    int WriteModuleRegister(int reg, int value, ModuleInfo *info);

    // What the selected sensor type sets for enrollment and the templates.
    struct SensorSettings {
        int TemplateCharLength = 512;  // bytes of one template
        int EnrollCaptureCount = 2;    // presses of one enrollment
        int EnrollBufferCount = 2;     // character buffers they fill
        bool UseEnrollCapture = false; // presses taken with the enrollment capture command
    };
    // A copy, callable from workers.
    SensorSettings sensorSettings() const;
    // Applies the sensor type at this index (to the library's template length as well).
    void SetSensorType(int index);

    OperationFrame &Operations() { return *operations_; }
    // The operation frame's stop flag: true when no operation runs or a stop was requested.
    bool StopFlag() const;
    void SetStopFlag(bool stop);
    // The keyboard switches workers read; callable from any thread.
    BenchSwitches &switches() { return switches_; }

    // The image uploaded or loaded last (all black at first); any thread.
    ImageStore &LastImage() { return lastImage_; }

    // ---- the template pages (any thread) ----
    // The page the next enrollment, template download or library load stores to first; 0 after
    // a device is selected or the library emptied.
    int NextPageId() const { return nextPageId_.load(); }
    void SetNextPageId(int pageId) { nextPageId_.store(pageId); }
    // The page being stored to is listed already and is overwritten (its row stays as it is).
    bool EnrollOverwrite() const { return enrollOverwrite_.load(); }
    void SetEnrollOverwrite(bool overwrite) { enrollOverwrite_.store(overwrite); }
    // The continuous search started last uses the high-speed search.
    bool UseHighSpeedSearch() const { return useHighSpeedSearch_.load(); }
    void SetUseHighSpeedSearch(bool highSpeed) { useHighSpeedSearch_.store(highSpeed); }
    // True while a worker has not finished.
    bool busy() const;
    // Emits busyChanged when busy() differs from what was last announced; the frame calls it on
    // this object's thread when a worker starts and after one ends.
    void NoteBusy();

  signals:
    // A module was listed or dropped.
    void devicesChanged();
    // Another record (or none) is selected.
    void currentDeviceChanged();
    // A worker started on an idle bench (true) or the last one ended (false).
    void busyChanged(bool busy);

  private:
    BenchDisplay &display_;
    DeviceEntryList devices_;
    DeviceEntry *current_ = nullptr;
    bool announcedBusy_ = false;
    mutable std::mutex sensorMutex_;
    SensorSettings sensor_;
    BenchSwitches switches_;
    ImageStore lastImage_;
    std::atomic<int> nextPageId_{0};
    std::atomic<bool> enrollOverwrite_{false};
    std::atomic<bool> useHighSpeedSearch_{false};
    std::unique_ptr<OperationFrame> operations_;
};

} // namespace pb
