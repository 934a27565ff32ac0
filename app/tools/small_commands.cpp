#include "small_commands.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/operation_frame.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "notepad_dialog.h"

#include <functional>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// The common steps: the selected device, the module held, a COM port reopened (and closed when
// the work is done). Nothing runs when no device is selected or the port cannot be reopened.
void WithModule(OperationContext &context, const std::function<void(ModuleLink &)> &work) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    work(link);
}

void RunNotepad(OperationContext &context, NotepadMode mode) {
    const bool read = mode == NotepadMode::Read;
    WithModule(context, [&](ModuleLink &link) {
        NotepadDialog notepad(link.handle(), link.address(), mode, context.questions,
                              context.display.toolParent());
        context.questions.showNotepad(notepad);
        if (notepad.lastResult() == 0)
            context.display.ShowMessage(Utf8(read ? "读记事本操作成功!" : "写记事本操作成功!"),
                                        read ? "Read Notepad Success!" : "Write Notepad Success!",
                                        1);
        else
            context.display.ShowMessage(
                Utf8(read ? "读记事本操作失败! ×" : "写记事本操作失败! ×"),
                Utf8(read ? "Read Notepad Failed! ×" : "Write Notepad Failed! ×"), 0);
    });
}

} // namespace

void ReadNotepad(OperationContext &context) {
    RunNotepad(context, NotepadMode::Read);
}
void WriteNotepad(OperationContext &context) {
    RunNotepad(context, NotepadMode::Write);
}

void ShowRandomNumber(OperationContext &context) {
    WithModule(context, [&](ModuleLink &link) {
        unsigned char random[4] = {};
        if (PSGetRandomData(link.handle(), link.address(), random) != 0) {
            context.display.ShowMessage(Utf8("获取随机数失败! ×"),
                                        Utf8("Fail to get random data! ×"), 0);
            return;
        }
        QString hex;
        for (unsigned char byte : random)
            hex += QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
        context.display.ShowMessage(Utf8("获取到的随机数为: ") + hex, "The random data is: " + hex,
                                    1);
    });
}

void ShowTemplateCount(OperationContext &context) {
    WithModule(context, [&](ModuleLink &link) {
        int count = 0;
        if (PSTemplateNum(link.handle(), link.address(), &count) != 0) {
            context.display.ShowMessage(Utf8("读有效模板个数失败! ×"),
                                        Utf8("Fail to read valid template number! ×"), 0);
            return;
        }
        context.display.ShowMessage(Utf8("有效模板个数为 %1 个!").arg(count),
                                    QString("Valid template number: %1").arg(count), 1);
    });
}

} // namespace pb
