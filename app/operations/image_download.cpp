#include "image_download.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/image_flip.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "capture_steps.h"
#include "image_layout.h"
#include "last_image.h"
#include "transfer_progress.h"

#include <QFile>

namespace pb {

int LoadAndDownloadImage(OperationContext &context, ModuleLink &link, const QString &path) {
    ImageStore::Image image{};
    int length =
        context.session.LastImage().length(); // a load for a USB or UDisk module reports no length
    int code = PSGetImgDataFromBMP(link.handle(), QFile::encodeName(path).constData(), image.data(),
                                   &length);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return code;
    }
    // On USB and UDisk the library hands the file's rows over bottom row first (its download
    // turns them back); the layout goes with the image, so that it is shown and saved upright.
    context.session.LastImage().store(image.data(), length, LoadedFileLayout(link.deviceType()));
    const QString downloading = QString::fromUtf8("正在下载图像...");
    context.display.ShowMessage(downloading, "Downloading...", 1);
    const bool serial = link.deviceType() == kDeviceCom;
    TransferPlan plan = DownloadPlan(serial ? kPackedImageBytes : kImageBytes,
                                     link.packetSizeIndex(), link.baudMultiplier(), serial);
    plan.chinese = downloading;
    plan.english = "Downloading...";
    code = RunDialogTransfer(context.display, plan, [&] {
        return PSDownImage(link.handle(), link.address(), image.data(), length);
    });
    if (code != 0)
        context.display.ShowInfo(ResultText(code), 0);
    return code;
}

} // namespace pb
