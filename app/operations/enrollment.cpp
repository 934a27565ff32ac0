#include "enrollment.h"

#include "../shell/control_ids.h"

#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"
#include "../shell/print_bench_dlg.h"
#include "../shell/program_state.h"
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
PressesResult EnrollPresses(CPrintBenchDlg &dialog, ModuleLink &link, WorkerRun &run,
                            const EnrollSettings &settings) {
    // The sensor-type values hold for the whole enrollment.
    const int presses = EnrollCaptureCount.load();
    const int buffers = std::max(1, EnrollBufferCount.load());
    const bool enrollCapture = UseEnrollCapture.load() != 0;
    auto show = [&](const QString &chinese, const QString &english, int success) {
        ShowUnlessStopped(dialog, run, chinese, english, success);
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
            const int upload = UploadAndShowImage(dialog, link, &run, false);
            if (upload != 0) {
                show(ResultText(upload), ResultText(upload), 0);
                if (!settings.continuous || IsLinkFailure(upload))
                    return PressesResult::Ended;
            } else if (settings.continuous) {
                RunOnThreadOf(&dialog, [&] { dialog.control(ctl::kSaveImage)->setEnabled(true); });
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
        code = PSStoreChar(link.handle(), link.address(), 1, NextPageId.load());
        if (OutcomeUnknown(code))
            return PressesResult::Unknown;
        if (code != 0)
            continue;
        return PressesResult::Stored;
    }
}

void RecordResult(CPrintBenchDlg &dialog, WorkerRun &run, PressesResult result,
                  const EnrollSettings &settings) {
    if (result == PressesResult::Failed) {
        ShowUnlessStopped(dialog, run, Utf8("录入失败!"), "Enroll failed!", 0);
        return;
    }
    const int pageId = NextPageId.load();
    if (result == PressesResult::Unknown) {
        // Neither a success nor a failure: the list is left alone, the next page stays.
        dialog.ShowMessage(Utf8("录入结果未知: 模块可能已存于 FingerID = %1.").arg(pageId),
                           QString("Enroll result unknown: the module may have stored "
                                   "FingerID = %1.")
                               .arg(pageId),
                           0);
        return;
    }
    // The module holds the template even when the list file cannot remember it: both are said.
    WriteFailureReport fileFailure(dialog);
    if (EnrollOverwrite.load() == 0) {
        InsertTemplateRow(dialog, pageId);
        if (KeepsOwnTemplateFile(settings.libraryCapacity))
            AppendTemplateFile(pageId, &fileFailure.error);
    }
    // A stored template is always reported, even when Cancel came during the last press.
    dialog.ShowMessage(Utf8("用户添加成功!\r\nFingerID = %1.").arg(pageId),
                       QString("Success to enroll!\r\nFingerID = %1.").arg(pageId), 1);
    NextPageId = pageId + 1;
}

// The overwrite rule for a listed page id: true to go on (EnrollOverwrite set as decided).
bool AcceptPage(CPrintBenchDlg &dialog, bool replace, const QString &chinese,
                const QString &english) {
    EnrollOverwrite = 0;
    if (IsTemplateListed(dialog, NextPageId.load()) == 0)
        return true;
    if (!replace && !dialog.questions().yesNo(IsChinese() ? chinese : english, "PrintBench"))
        return false;
    EnrollOverwrite = 1;
    return true;
}

} // namespace

void StartEnroll(CPrintBenchDlg &dialog) {
    DeviceEntry *device = dialog.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const std::optional<int> page = dialog.questions().askStartPage(NextPageId.load());
    if (!page)
        return;
    NextPageId = *page;
    if (!AcceptPage(dialog, dialog.m.replaceTemplate != 0, Utf8("该地址已经存有用户，是否覆盖?"),
                    "The address has user! do you want to overwrite?"))
        return;
    const EnrollSettings settings{dialog.m.showImage != 0, false, device->libraryCapacity};
    dialog.Operations().StartWorker([&dialog, settings](ModuleLink &link, WorkerRun &run) {
        dialog.ShowLogo();
        const PressesResult result = EnrollPresses(dialog, link, run, settings);
        if (result != PressesResult::Ended)
            RecordResult(dialog, run, result, settings);
        return std::optional<OperationResult>();
    });
}

void StartConEnroll(CPrintBenchDlg &dialog) {
    DeviceEntry *device = dialog.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const bool replace = dialog.m.replaceTemplate != 0;
    const EnrollSettings settings{dialog.m.showImage != 0, true, device->libraryCapacity};
    dialog.Operations().StartWorker([&dialog, settings, replace](ModuleLink &link, WorkerRun &run) {
        auto askPage = [&] {
            const std::optional<int> page = dialog.questions().askStartPage(NextPageId.load());
            if (page)
                NextPageId = *page;
            return page.has_value();
        };
        if (!askPage())
            return std::optional<OperationResult>();
        for (;;) {
            if (run.stopRequested())
                break;
            dialog.ShowLogo();
            const int pageId = NextPageId.load();
            if (!AcceptPage(
                    dialog, replace,
                    Utf8("开始录入指纹 FingerID=%1\r\n该地址已经存有用户，是否覆盖?").arg(pageId),
                    QString("Start Enroll! FingerID=%1\r\nThe address has user! do you "
                            "want to overwrite?")
                        .arg(pageId))) {
                if (!askPage())
                    break;
                continue;
            }
            const PressesResult result = EnrollPresses(dialog, link, run, settings);
            if (result == PressesResult::Ended)
                break;
            RecordResult(dialog, run, result, settings);
            // The pause before the next finger ends early on Cancel.
            for (int waited = 0; waited < 580 && !run.stopRequested(); waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::optional<OperationResult>();
    });
}

} // namespace pb
