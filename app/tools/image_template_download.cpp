// "@ DownImage": an image file into the module's image buffer, its features into character
// buffer 1 and the template into the library at the chosen page, on the dialog's thread.
#include "../shell/bmp_file_choice.h"
#include "tool_entry_points.h"

#include "../operations/capture_steps.h"
#include "../operations/image_download.h"
#include "../operations/image_file.h"
#include "../operations/last_image.h"
#include "../operations/template_file.h"
#include "../operations/template_list.h"
#include "../operations/transfer_progress.h"
#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "../shell/write_failure.h"

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// The page rule for a listed page: true to store (the session's EnrollOverwrite set as decided).
bool AcceptPage(OperationContext &context, int pageId) {
    context.session.SetEnrollOverwrite(false);
    if (IsTemplateListed(context, pageId) == 0)
        return true;
    if (!context.options.replaceTemplate &&
        !context.questions.yesNo(IsChinese() ? Utf8("该地址已经存有用户，是否覆盖?")
                                             : "The address has user! do you want to overwrite?",
                                 "PrintBench"))
        return false;
    context.session.SetEnrollOverwrite(true);
    return true;
}

// Loads, downloads and turns the image into features; false after the failure text.
// A temporary image that cannot be written sets *fileError and the step goes on.
bool DownloadFeatures(OperationContext &context, ModuleLink &link, const QString &path,
                      QString *fileError) {
    if (LoadAndDownloadImage(context, link, path) != 0)
        return false;
    // The picture for the image box, the right way up whatever the layout.
    const QString temporary = TempImagePath.get();
    if (WriteImageFile(temporary, context.session.LastImage().upright().data()) == 0)
        context.display.ShowImageFile();
    else
        *fileError = ImageFileFailure(temporary);
    const int code = PSGenChar(link.handle(), link.address(), 1);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return false;
    }
    return true;
}

} // namespace

void DownloadImageTemplate(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const int capacity = device->libraryCapacity;
    const QString path =
        context.questions.openFile(IsChinese() ? Utf8("下载图像") : "Load Image", BmpFileFilter());
    if (path.isEmpty())
        return;
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    WriteFailureReport fileFailure(context.display);
    if (!DownloadFeatures(context, link, path, &fileFailure.error))
        return;
    const std::optional<int> page = context.questions.askStartPage(context.session.NextPageId());
    if (!page)
        return;
    context.session.SetNextPageId(*page);
    if (!AcceptPage(context, *page))
        return;
    const int code = PSStoreChar(link.handle(), link.address(), 1, *page);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return;
    }
    if (!context.session.EnrollOverwrite()) {
        InsertTemplateRow(context, *page);
        if (KeepsOwnTemplateFile(capacity))
            AppendTemplateFile(*page, &fileFailure.error);
    }
    context.session.SetNextPageId(*page + 1);
    context.display.ShowMessage(Utf8("下载图像成功！"), "Success to download!", 1);
}

} // namespace pb
