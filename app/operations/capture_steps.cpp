#include "capture_steps.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "image_file.h"
#include "last_image.h"
#include "transfer_progress.h"

#include <QFile>
#include <chrono>
#include <vector>

namespace pb {

namespace {

int CaptureTimed(ModuleLink &link, int *elapsedMs) {
    const auto start = std::chrono::steady_clock::now();
    const int code = PSGetImage(link.handle(), link.address());
    const auto end = std::chrono::steady_clock::now();
    *elapsedMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
    return code;
}

} // namespace

bool IsLinkFailure(int code) {
    return code == PS_ERR_SEND || code == PS_ERR_RECEIVE || code == PS_PACKET_ERROR;
}

bool OutcomeUnknown(int code) {
    return code == PS_ERR_SEND || code == PS_ERR_RECEIVE || code == PS_ERR_PACKET;
}

QString ResultText(int code) {
    const char *text = PSErr2Str(code);
    return text != nullptr ? QString::fromUtf8(text) : QString::number(code);
}

WaitResult WaitForFinger(OperationContext &context, ModuleLink &link, WorkerRun &run,
                         WaitVariant variant) {
    WaitResult result;
    result.code = CaptureTimed(link, &result.elapsedMs);
    while (result.code == PS_NO_FINGER) {
        result.code = CaptureTimed(link, &result.elapsedMs);
        if (run.stopRequested()) {
            result.ended = true;
            return result;
        }
        if (IsLinkFailure(result.code)) {
            if (variant == WaitVariant::ContinuousCapture)
                break;
            context.display.ShowInfo(ResultText(result.code), 0);
            result.ended = true;
            return result;
        }
    }
    return result;
}

void ShowUnlessStopped(OperationContext &context, WorkerRun &run, const QString &chinese,
                       const QString &english, int success) {
    context.display.RunOnDisplayThread([&] {
        if (!run.stopRequested())
            context.display.ShowMessage(chinese, english, success);
    });
}

int UploadAndShowImage(OperationContext &context, ModuleLink &link, WorkerRun *run, bool announce) {
    const QString chinese = QString::fromUtf8("图像正在上传...");
    const QString english = "Finger Data transfering...";
    if (announce && run != nullptr)
        ShowUnlessStopped(context, *run, chinese, english, 1);
    else if (announce)
        context.display.ShowMessage(chinese, english, 1);
    std::vector<unsigned char> image(kImageBytes, 0);
    int length = -1;
    int code = 0;
    {
        const bool serial = link.deviceType() == kDeviceCom;
        TransferPlan plan = UploadPlan(serial ? kPackedImageBytes : kImageBytes,
                                       link.packetSizeIndex(), link.baudMultiplier(), serial);
        plan.chinese = chinese;
        plan.english = english;
        const TransferProgress progress(context.display, plan, run);
        code = PSUpImage(link.handle(), link.address(), image.data(), &length);
    }
    FlipUploadedImage(image.data(), length, context.session.switches().ImageFlipCorrection.load());
    context.session.LastImage().store(image.data(), length, UploadLayout(link.deviceType()));
    if (code != 0)
        return code;
    code = WriteImageFile(TempImagePath.get(), context.session.LastImage().upright().data());
    if (code != 0)
        return code;
    context.display.ShowImageFile();
    return 0;
}

} // namespace pb
