#include "sample_capture_worker.h"

#include "../operations/capture_steps.h"
#include "../shell/image_flip.h"
#include "../shell/program_state.h"
#include "sample_capture_numbers.h"

#include <QFile>
#include <vector>

namespace pb {

CaptureEnd CaptureSample(const SampleLink &link, const QString &path, const std::atomic<int> &stop,
                         const std::atomic<bool> &flip, SampleCaptureView &view) {
    std::vector<unsigned char> image(kImageBytes, 0);
    int code = PSGetImage(link.handle, link.address);
    while (code == PS_NO_FINGER) {
        if (stop.load() != 0)
            return CaptureEnd::Stopped;
        code = PSGetImage(link.handle, link.address);
    }
    if (code != 0) {
        view.tell(ResultText(code));
        return CaptureEnd::Failed;
    }
    int length = -1;
    code = PSUpImage(link.handle, link.address, image.data(), &length);
    // The correction applies to whatever arrived, as for every other upload.
    FlipUploadedImage(image.data(), length, flip.load());
    if (code != 0) {
        view.tell(ResultText(code));
        return CaptureEnd::Failed;
    }
    code = PSImgData2BMP(image.data(), QFile::encodeName(path).constData());
    if (code != 0) {
        view.tell(ResultText(code));
        return CaptureEnd::Failed;
    }
    view.showImage(path);
    return CaptureEnd::Done;
}

void RunContinuousCapture(const SampleLink &link, const ContinuousSettings &settings,
                          const std::atomic<int> &stop, const std::atomic<bool> &flip,
                          SampleCaptureView &view) {
    const int samples = settings.samplesPerFinger;
    QString number = settings.number;
    for (;;) {
        if (stop.load() != 0)
            return;
        auto [finger, sample] = SplitImageNumber(LeadingNumber(number));
        if (sample < 0 || sample >= samples) {
            view.tell(IsChinese() ? QString::fromUtf8("错误的图像编号!")
                                  : "The image number is error!");
            return;
        }
        const QString path = SampleFilePath(settings.folder, number);
        ++sample;
        if (CaptureSample(link, path, stop, flip, view) != CaptureEnd::Done)
            return;
        const bool fingerDone = sample == samples;
        if (fingerDone) {
            sample = 0;
            ++finger;
        }
        number = FormatImageNumber(finger, sample);
        // A stop after the file was written still moves the box on, so that it never names a
        // sample already taken (the next Start would write over it).
        if (stop.load() != 0) {
            view.showNumber(number);
            return;
        }
        if (fingerDone && !view.askChangeFinger())
            return;
        view.showNumber(number);
    }
}

} // namespace pb
