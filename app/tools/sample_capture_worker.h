// The captures of the sample collection, run on a worker of the dialog: one image into one file,
// and the continuous run through the samples of each finger.
#pragma once

#include "VantorAPIEx.h"

#include <QString>
#include <atomic>

namespace pb {

// What a capture worker needs of its dialog. Each call acts on the dialog's thread and returns
// when it is done.
class SampleCaptureView {
  public:
    virtual ~SampleCaptureView() = default;
    // A message box with an OK button.
    virtual void tell(const QString &text) = 0;
    // The change-finger question; true for OK.
    virtual bool askChangeFinger() = 0;
    // Shows the next continuous image number in its box.
    virtual void showNumber(const QString &number) = 0;
    // Loads a written image file into the image box.
    virtual void showImage(const QString &path) = 0;
};

struct SampleLink {
    DeviceHandle handle = nullptr;
    unsigned int address = 0;
};

enum class CaptureEnd { Done, Failed, Stopped };

// Waits for a finger (stop is read between the capture calls), uploads the image, flips it when
// flip (the image flip switch, read at the upload) is on and writes it to path. Failures are
// told with the library's text.
CaptureEnd CaptureSample(const SampleLink &link, const QString &path, const std::atomic<int> &stop,
                         const std::atomic<bool> &flip, SampleCaptureView &view);

struct ContinuousSettings {
    QString folder;
    int samplesPerFinger = 5;
    QString number; // the continuous image number as its box holds it
};

// Captures sample after sample from settings.number on, asking to change fingers after each
// finger's last sample, until a stop, a failure, a wrong number or Cancel at that question.
void RunContinuousCapture(const SampleLink &link, const ContinuousSettings &settings,
                          const std::atomic<int> &stop, const std::atomic<bool> &flip,
                          SampleCaptureView &view);

} // namespace pb
