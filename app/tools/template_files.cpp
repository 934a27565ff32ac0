#include "template_files.h"

#include "../operations/capture_steps.h"
#include "../operations/template_file.h"
#include "../operations/template_list.h"
#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "../shell/user_files.h"
#include "../shell/write_failure.h"
#include "files/replacement_file.h"
#include "templates/template_records.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// The template buffer: room for the longest template the library may hand back.
constexpr int kTemplateBufferBytes = benchcore::kMaxTemplateBytes;
using TemplateBuffer = std::array<unsigned char, kTemplateBufferBytes>;

// Appends the extension only to a name without one: "a" becomes "a.mb", "a.bin" stays as typed.
QString WithExtension(const QString &path, const char *extension) {
    return QFileInfo(path).suffix().isEmpty() ? path + "." + extension : path;
}

// Loads a page into buffer 1 and uploads it; 0 and the bytes, or the failing code.
int UploadPage(ModuleLink &link, int pageId, TemplateBuffer &buffer, int *length) {
    // The library save passes the same buffer for page after page, so it is cleared first and no
    // bytes of a longer, earlier template remain behind a shorter one.
    buffer.fill(0);
    int code = PSLoadChar(link.handle(), link.address(), 1, pageId);
    if (code != 0)
        return code;
    *length = 0;
    code = PSUpChar(link.handle(), link.address(), 1, buffer.data(), length);
    // The length comes from the library, so one that does not fit the buffer is turned into the
    // failing code -2. On success callers can therefore cast it to size_t and write that many
    // bytes from the buffer; a length of 0 passes.
    if (code == 0 && (*length < 0 || *length > kTemplateBufferBytes))
        return -2;
    return code;
}

std::optional<OperationResult> DownloadLibrary(OperationContext &context, ModuleLink &link,
                                               WorkerRun &run, int capacity) {
    if (context.session.NextPageId() >= capacity) {
        context.display.ShowMessage(Utf8("地址超出范围! ×"), Utf8("Address out of range! ×"), 0);
        return std::nullopt;
    }
    const QString path = context.questions.openFile(
        "TmpFG", "Template file(*.mb);;Character file(*.dat);;All files(*)");
    if (path.isEmpty())
        return std::nullopt;
    int length = 0;
    PSGetCharLen(&length);
    length = benchcore::UsableTemplateLength(length);
    // No more than the free pages can take is read; a FIFO, a folder or a device in place of
    // the file is refused like a missing one.
    const std::optional<QByteArray> contents = ReadUserFileHead(
        path, static_cast<qint64>(capacity - context.session.NextPageId()) * length);
    QBuffer file;
    if (!contents || !(file.setData(*contents), file.open(QIODevice::ReadOnly))) {
        context.display.ShowMessage(Utf8("打开指纹模板库文件 失败! ×"),
                                    Utf8("Open Template file failed! × "), 0);
        return std::nullopt;
    }
    if (run.stopRequested())
        return std::nullopt;
    const int start = context.session.NextPageId();
    int count = 0;
    ShowUnlessStopped(context, run, Utf8("正在加载指纹模板库,请耐心等待..."),
                      "Loading fingerprint template library, please be patient ...", 1);
    WriteFailureReport fileFailure(context.display);
    while (!file.atEnd()) {
        if (run.stopRequested()) {
            // Cancel after some templates: the canceled text alone would hide that they stay.
            if (count > 0)
                context.display.ShowMessage(
                    Utf8("加载中断: 起始PageID=%1, 已加载%2\r\n操作被取消!").arg(start).arg(count),
                    QString("Load Template stopped: Start PageID=%1, loaded "
                            "%2\r\nThe operation was canceled.")
                        .arg(start)
                        .arg(count),
                    0);
            return std::nullopt;
        }
        const int pageId = context.session.NextPageId();
        if (pageId >= capacity)
            break;
        const QByteArray record = file.read(length);
        if (record.size() < length)
            continue; // a short last piece is skipped; the end of the file ends the loop
        int code = PSDownChar(link.handle(), link.address(), 1,
                              reinterpret_cast<const unsigned char *>(record.constData()), length);
        bool storing = false;
        if (code == 0) {
            storing = true;
            code = PSStoreChar(link.handle(), link.address(), 1, pageId);
        }
        if (code != 0) {
            // What was loaded stays loaded: the text says how far the load came, and whether
            // the page it failed at may hold its template after all.
            QString chinese = Utf8("加载中断: 起始PageID=%1, 已加载%2\r\n%3")
                                  .arg(start)
                                  .arg(count)
                                  .arg(ResultText(code));
            QString english = QString("Load Template stopped: Start PageID=%1, loaded %2\r\n%3")
                                  .arg(start)
                                  .arg(count)
                                  .arg(ResultText(code));
            if (storing && OutcomeUnknown(code)) {
                chinese += Utf8("\r\n模块可能已存入 PageID=%1").arg(pageId);
                english += QString("\r\nThe module may have stored PageID=%1 too").arg(pageId);
            }
            context.display.ShowMessage(chinese, english, 0);
            return std::nullopt;
        }
        if (IsTemplateListed(context, pageId) == 0) {
            InsertTemplateRow(context, pageId);
            if (KeepsOwnTemplateFile(capacity))
                AppendTemplateFile(pageId, &fileFailure.error);
        }
        context.session.SetNextPageId(pageId + 1);
        ++count;
    }
    context.display.ShowMessage(
        Utf8("加载成功!  \r\n起始PageID=%1, 共加载%2").arg(start).arg(count),
        QString("Load Template success!  \r\nStart PageID=%1, total load %2 ")
            .arg(start)
            .arg(count),
        1);
    return std::nullopt;
}

std::optional<OperationResult> UploadLibrary(OperationContext &context, ModuleLink &link,
                                             WorkerRun &run) {
    if (run.stopRequested())
        return std::nullopt;
    QString path = context.questions.saveFile("UpFingerDB", "Template file(*.mb)", "FGTemplet.mb");
    if (path.isEmpty())
        return std::nullopt;
    path = WithExtension(path, "mb");
    const QList<int> pageIds = ListedPageIds(context);
    if (pageIds.isEmpty()) {
        context.display.ShowMessage(Utf8("指纹库为空!"), "Fingerprint database is empty!", 0);
        return std::nullopt;
    }
    // Written whole or not at all: a new file beside the path takes the templates and replaces
    // the path (a symbolic link there included, never written through) when all have come. The
    // new file is made only then, so that a program stopped during the uploads (killed, say)
    // leaves no file of a part of the library beside the path; one made and removed at once
    // first tells before the uploads whether the folder takes it.
    const auto fail = [&] {
        context.display.ShowMessage(Utf8("创建指纹模板库文件 失败! ×"),
                                    Utf8("Create Template file failed! × "), 0);
        return std::nullopt;
    };
    benchcore::ReplacementFile file;
    if (!file.open(UserFileName(path)))
        return fail();
    file.discard();
    if (run.stopRequested())
        return std::nullopt;
    ShowUnlessStopped(context, run, Utf8("正在保存指纹模板库,请耐心等待..."),
                      "Saving fingerprint template library, please be patient ...", 1);
    QByteArray library;
    TemplateBuffer buffer{};
    for (int pageId : pageIds) {
        if (run.stopRequested())
            return std::nullopt;
        int length = 0;
        const int code = UploadPage(link, pageId, buffer, &length);
        if (code != 0) {
            context.display.ShowInfo(ResultText(code), 0);
            return std::nullopt;
        }
        library.append(reinterpret_cast<const char *>(buffer.data()), length);
    }
    const qint64 total = library.size();
    if (!file.open(UserFileName(path)) ||
        !file.write(library.constData(), static_cast<size_t>(library.size())) || !file.commit())
        return fail();
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    context.display.ShowMessage(Utf8("保存成功!"), "Save Template success!", 1);
    context.questions.message(
        IsChinese() ? Utf8("保存成功!  共保存模板%1个.\r\n文件路径: %2\r\n文件大小: %3bytes")
                          .arg(pageIds.size())
                          .arg(fullPath)
                          .arg(total)
                    : QString("Save Template success!  Total Save: %1.\r\nFile Path: %2\r\nFile "
                              "Size: %3bytes")
                          .arg(pageIds.size())
                          .arg(fullPath)
                          .arg(total),
        "PrintBench", MessageIcon::None);
    return std::nullopt;
}

} // namespace

void StartDownFingerDB(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const std::optional<int> page = context.questions.askStartPage(context.session.NextPageId());
    if (!page)
        return;
    context.session.SetNextPageId(*page);
    if (IsTemplateListed(context, *page) != 0 &&
        !context.questions.yesNo(
            IsChinese() ? Utf8("该地址已经存有用户，是否覆盖?\r\n(特别提示: "
                               "该地址为起始地址，其后地址均保持覆盖模式.)")
                        : "The address has user! do you want to overwrite?\r\n(Special tips: The "
                          "address is the starting address,then the follow address are to "
                          "coverage model.)",
            "PrintBench"))
        return;
    const int capacity = device->libraryCapacity;
    context.session.Operations().StartWorker(
        [context, capacity](ModuleLink &link, WorkerRun &run) mutable {
            return DownloadLibrary(context, link, run, capacity);
        });
}

void StartUpFingerDB(OperationContext &context) {
    if (context.session.Operations().SelectDevice() == nullptr)
        return;
    if (ListedPageIds(context).isEmpty()) {
        context.display.ShowMessage(Utf8("指纹库为空!"), "Fingerprint database is empty!", 0);
        return;
    }
    context.session.Operations().StartWorker([context](ModuleLink &link, WorkerRun &run) mutable {
        return UploadLibrary(context, link, run);
    });
}

void UpOneFinger(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const int pageId = context.display.SelectedPageId();
    if (pageId < 0) {
        context.display.ShowMessage(Utf8("先请选定要保存的模板! ×"),
                                    "Please select the template first. ", 0);
        return;
    }
    QString path = context.questions.saveFile("UpOneFinger", "Character file(*.dat)", "FGChar.dat");
    if (path.isEmpty())
        return;
    path = WithExtension(path, "dat");
    // Whole or not at all, never through a link; made once the template has come (one made
    // and removed at once first tells whether the folder takes it), so that a program stopped
    // during the upload leaves no empty file beside the path.
    const auto fail = [&] {
        context.display.ShowMessage(Utf8("创建指纹特征文件 失败! ×"),
                                    Utf8("Create Character file failed! × "), 0);
    };
    benchcore::ReplacementFile file;
    if (!file.open(UserFileName(path)))
        return fail();
    file.discard();
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    TemplateBuffer buffer{};
    int length = 0;
    const int code = UploadPage(link, pageId, buffer, &length);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return;
    }
    link.close();
    if (!file.open(UserFileName(path)) || !file.write(buffer.data(), static_cast<size_t>(length)) ||
        !file.commit())
        return fail();
    const qint64 size = length;
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    context.display.ShowMessage(Utf8("保存特征成功! \r\n(FingerID=%1)").arg(pageId),
                                QString("Save Character success! \r\n(FingerID=%1)").arg(pageId),
                                1);
    context.questions.message(
        IsChinese() ? Utf8("保存特征成功! (FingerID=%1) \r\n文件路径: %2\r\n文件大小: %3bytes")
                          .arg(pageId)
                          .arg(fullPath)
                          .arg(size)
                    : QString("Save Character success! (FingerID=%1) \r\nFile Path: %2\r\nFile "
                              "Size: %3bytes")
                          .arg(pageId)
                          .arg(fullPath)
                          .arg(size),
        "PrintBench", MessageIcon::None);
}

} // namespace pb
