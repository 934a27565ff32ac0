#include "enrollment.h"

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
#include "template_file.h"
#include "template_list.h"

#include <chrono>
#include <thread>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// Unknown: the answer to the store was lost or damaged; the module may hold the template.
enum class PressesResult { Stored, Failed, Unknown, Ended };

struct EnrollSettings {
    bool showImage = false;
    bool continuous = false;
    int libraryCapacity = 0;
};

int Capture(ModuleLink &link, bool enrollCapture) {
    return enrollCapture ? PSGetImage_Enroll(link.handle(), link.address())
                         : PSGetImage(link.handle(), link.address());
}

// The presses of one enrollment at NextPageId.
PressesResult EnrollPresses(OperationContext &context, ModuleLink &link, WorkerRun &run,
                            const EnrollSettings &settings) {
    // The sensor-type values hold for the whole enrollment.
    const BenchSession::SensorSettings sensor = context.session.sensorSettings();
    const int presses = sensor.EnrollCaptureCount;
    const int buffers = std::max(1, sensor.EnrollBufferCount);
    const bool enrollCapture = sensor.UseEnrollCapture;
    auto show = [&](const QString &chinese, const QString &english, int success) {
        ShowUnlessStopped(context, run, chinese, english, success);
    };
    int n = 1;
    for (;;) {
        if (n > presses)
            return PressesResult::Failed;
        const int buffer = (n - 1) % buffers + 1;
        const QString promptChinese = Utf8("%1.请将手指平放在传感器上...").arg(buffer);
        const QString promptEnglish = QString("%1.Please put your finger to sensor...").arg(buffer);
        show(promptChinese, promptEnglish, 1);

        int code = Capture(link, enrollCapture);
        while (code != 0) {
            if (code != PS_NO_FINGER)
                show(ResultText(code) + "\r\n" + promptChinese,
                     ResultText(code) + "\r\n" + promptEnglish, 0);
            code = Capture(link, enrollCapture);
            if (run.stopRequested())
                return PressesResult::Ended;
            if (IsLinkFailure(code)) {
                show(ResultText(code), ResultText(code), 0);
                return PressesResult::Ended;
            }
        }
        if (run.stopRequested())
            return PressesResult::Ended;
        show(Utf8("请拿开手指."), "Please take off finger.", 1);

        if (settings.showImage) {
            show(Utf8("图像录入成功! \r\n正在上传..."),
                 "Get Image Success!\r\nImage transfering...", 1);
            const int upload = UploadAndShowImage(context, link, &run, false);
            if (upload != 0) {
                show(ResultText(upload), ResultText(upload), 0);
                if (!settings.continuous || IsLinkFailure(upload))
                    return PressesResult::Ended;
            } else if (settings.continuous) {
                context.display.EnableSaveImage();
            }
        }

        code = PSGenChar(link.handle(), link.address(), buffer);
        if (code != 0) {
            show(Utf8("%1\r\n请重新录入!").arg(ResultText(code)),
                 QString("%1\r\nPlease re-enroll!").arg(ResultText(code)), 0);
            continue; // the same press again
        }
        if (n < buffers) {
            ++n;
            continue;
        }
        ++n;
        if (PSRegModule(link.handle(), link.address()) != 0)
            continue;
        code = PSStoreChar(link.handle(), link.address(), 1, context.session.NextPageId());
        if (OutcomeUnknown(code))
            return PressesResult::Unknown;
        if (code != 0)
            continue;
        return PressesResult::Stored;
    }
}

void RecordResult(OperationContext &context, WorkerRun &run, PressesResult result,
                  const EnrollSettings &settings) {
    if (result == PressesResult::Failed) {
        ShowUnlessStopped(context, run, Utf8("录入失败!"), "Enroll failed!", 0);
        return;
    }
    const int pageId = context.session.NextPageId();
    if (result == PressesResult::Unknown) {
        // Neither a success nor a failure: the list is left alone, the next page stays.
        context.display.ShowMessage(Utf8("录入结果未知: 模块可能已存于 FingerID = %1.").arg(pageId),
                                    QString("Enroll result unknown: the module may have stored "
                                            "FingerID = %1.")
                                        .arg(pageId),
                                    0);
        return;
    }
    // The module holds the template even when the list file cannot remember it: both are said.
    WriteFailureReport fileFailure(context.display);
    if (!context.session.EnrollOverwrite()) {
        InsertTemplateRow(context, pageId);
        if (KeepsOwnTemplateFile(settings.libraryCapacity))
            AppendTemplateFile(pageId, &fileFailure.error);
    }
    // A stored template is always reported, even when Cancel came during the last press.
    context.display.ShowMessage(Utf8("用户添加成功!\r\nFingerID = %1.").arg(pageId),
                                QString("Success to enroll!\r\nFingerID = %1.").arg(pageId), 1);
    context.session.SetNextPageId(pageId + 1);
}

// The overwrite rule for a listed page id: true to go on (the session's EnrollOverwrite set as
// decided).
bool AcceptPage(OperationContext &context, bool replace, const QString &chinese,
                const QString &english) {
    context.session.SetEnrollOverwrite(false);
    if (IsTemplateListed(context, context.session.NextPageId()) == 0)
        return true;
    if (!replace && !context.questions.yesNo(IsChinese() ? chinese : english, "PrintBench"))
        return false;
    context.session.SetEnrollOverwrite(true);
    return true;
}

} // namespace

void StartEnroll(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const std::optional<int> page = context.questions.askStartPage(context.session.NextPageId());
    if (!page)
        return;
    context.session.SetNextPageId(*page);
    if (!AcceptPage(context, context.options.replaceTemplate, Utf8("该地址已经存有用户，是否覆盖?"),
                    "The address has user! do you want to overwrite?"))
        return;
    const EnrollSettings settings{context.options.showImage, false, device->libraryCapacity};
    context.session.Operations().StartWorker(
        [context, settings](ModuleLink &link, WorkerRun &run) mutable {
            context.display.ShowLogo();
            const PressesResult result = EnrollPresses(context, link, run, settings);
            if (result != PressesResult::Ended)
                RecordResult(context, run, result, settings);
            return std::optional<OperationResult>();
        });
}

void StartConEnroll(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const bool replace = context.options.replaceTemplate;
    const EnrollSettings settings{context.options.showImage, true, device->libraryCapacity};
    context.session.Operations().StartWorker([context, settings, replace](ModuleLink &link,
                                                                          WorkerRun &run) mutable {
        auto askPage = [&] {
            const std::optional<int> page =
                context.questions.askStartPage(context.session.NextPageId());
            if (page)
                context.session.SetNextPageId(*page);
            return page.has_value();
        };
        if (!askPage())
            return std::optional<OperationResult>();
        for (;;) {
            if (run.stopRequested())
                break;
            context.display.ShowLogo();
            const int pageId = context.session.NextPageId();
            if (!AcceptPage(
                    context, replace,
                    Utf8("开始录入指纹 FingerID=%1\r\n该地址已经存有用户，是否覆盖?").arg(pageId),
                    QString("Start Enroll! FingerID=%1\r\nThe address has user! do you "
                            "want to overwrite?")
                        .arg(pageId))) {
                if (!askPage())
                    break;
                continue;
            }
            const PressesResult result = EnrollPresses(context, link, run, settings);
            if (result == PressesResult::Ended)
                break;
            RecordResult(context, run, result, settings);
            // The pause before the next finger ends early on Cancel.
            for (int waited = 0; waited < 580 && !run.stopRequested(); waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::optional<OperationResult>();
    });
}

} // namespace pb
