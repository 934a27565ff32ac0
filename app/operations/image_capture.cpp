#include "image_capture.h"

#include "../shell/bmp_file_choice.h"
#include "../shell/control_ids.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "../shell/write_failure.h"
#include "capture_steps.h"
#include "image_download.h"
#include "image_file.h"
#include "last_image.h"
#include "transfer_progress.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

std::optional<OperationResult> CaptureOnce(OperationContext &context, ModuleLink &link,
                                           WorkerRun &run) {
    context.display.ShowLogo();
    context.display.ShowMessage(Utf8("请将手指平放在传感器上..."),
                                "Please put your finger to sensor.", 1);
    const WaitResult wait = WaitForFinger(context, link, run, WaitVariant::Capture);
    if (wait.ended)
        return std::nullopt;
    // The finger is on the sensor: from here on Cancel no longer stops the capture.
    context.session.SetStopFlag(true);
    if (wait.code != 0) {
        context.display.ShowInfo(ResultText(wait.code), 0);
        return std::nullopt;
    }
    const int code = UploadAndShowImage(context, link);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return std::nullopt;
    }
    context.display.ShowMessage(
        Utf8("图像获取成功!\r\n获取图象耗时%1毫秒.").arg(wait.elapsedMs),
        QString("Capture Success! \r\nGet image used %1 ms").arg(wait.elapsedMs), 1);
    return std::nullopt;
}

std::optional<OperationResult> CaptureContinuously(OperationContext &context, ModuleLink &link,
                                                   WorkerRun &run) {
    context.display.ShowLogo();
    int images = 0;
    context.display.ShowMessage(Utf8(">>请将手指平放在传感器上..."),
                                ">>Please put your finger to sensor.", 1);
    for (;;) {
        if (run.stopRequested())
            return std::nullopt;
        const WaitResult wait = WaitForFinger(context, link, run, WaitVariant::ContinuousCapture);
        if (wait.ended || run.stopRequested())
            return std::nullopt;
        const int code = UploadAndShowImage(context, link, &run);
        if (code != 0) {
            ShowUnlessStopped(context, run, ResultText(code), ResultText(code), 0);
            if (IsLinkFailure(code))
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1223));
            continue;
        }
        // The image just shown can be saved while the loop goes on.
        context.display.EnableSaveImage();
        ++images;
        const QString counter = context.session.switches().ConCaptureCounting.load()
                                    ? QString("[Imgs:%1]").arg(images)
                                    : "";
        const QString hex = QString("%1").arg(wait.code, 2, 16, QChar('0')).toUpper();
        if (wait.code == 0)
            ShowUnlessStopped(
                context, run,
                Utf8("图像获取成功! %1H\t%2\r\n获取图象耗时 %3 毫秒.\r\n>>请将手指平放"
                     "在传感器上...")
                    .arg(hex, counter)
                    .arg(wait.elapsedMs),
                QString("Capture Success! \t%1\r\nGet image used %2 ms.\r\n>>Please "
                        "put your finger to sensor.")
                    .arg(counter)
                    .arg(wait.elapsedMs),
                1);
        else
            ShowUnlessStopped(
                context, run,
                Utf8("图像质量太差! %1H\t%2\r\n获取图象耗时 %3 毫秒.\r\n>>请将手指平放"
                     "在传感器上...")
                    .arg(hex, counter)
                    .arg(wait.elapsedMs),
                QString("The Image is bad!\t%1\r\nGet image used %2 ms.\r\n>>Please "
                        "put your finger to sensor.")
                    .arg(counter)
                    .arg(wait.elapsedMs),
                1);
    }
}

} // namespace

void StartCapture(OperationContext &context) {
    context.session.Operations().StartWorker([context](ModuleLink &link, WorkerRun &run) mutable {
        return CaptureOnce(context, link, run);
    });
}

void StartConCapture(OperationContext &context) {
    context.session.Operations().StartWorker([context](ModuleLink &link, WorkerRun &run) mutable {
        return CaptureContinuously(context, link, run);
    });
}

void SaveImage(OperationContext &context) {
    QString path = context.questions.saveFile(IsChinese() ? Utf8("保存图像") : "Save Image",
                                              BmpFileFilter(), "Finger.bmp");
    if (path.isEmpty())
        return;
    path = WithBmpExtension(path);
    const int code = WriteImageFile(path, context.session.LastImage().upright().data());
    if (code != 0)
        context.display.ShowInfo(ResultText(code), 0);
    else
        context.display.ShowMessage(Utf8("保存图像成功！"), "Success to save image", 1);
}

void LoadImage(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const QString path =
        context.questions.openFile(IsChinese() ? Utf8("下载图像") : "Load Image", BmpFileFilter());
    if (path.isEmpty())
        return;
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    if (LoadAndDownloadImage(context, held->link, path) != 0)
        return;
    WriteFailureReport fileFailure(context.display);
    const QString temporary = TempImagePath.get();
    if (WriteImageFile(temporary, context.session.LastImage().upright().data()) != 0)
        fileFailure.error = ImageFileFailure(temporary);
    context.display.ShowImageFile(path);
    context.display.ShowMessage(Utf8("下载图像成功！"), "Success to download!", 1);
}

} // namespace pb
