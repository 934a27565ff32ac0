/*
 * Runs the short module operations of the main dialog and reports their outcome through
 * ShowMessage. The commands hand their work to WithModule, which selects the device, holds the
 * module and calls the work with its link before returning. The two notepad commands share
 * RunNotepad and differ only in the mode they pass.
 */
#include "small_commands.h"

#include "../shell/operation_frame.h"
#include "../shell/print_bench_dlg.h"
#include "../shell/program_state.h"
#include "notepad_dialog.h"

#include <functional>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// The common steps: the selected device, the module held, a COM port reopened (and closed when
// the work is done). Nothing runs when no device is selected or the port cannot be reopened.
void WithModule(CPrintBenchDlg &dialog, const std::function<void(ModuleLink &)> &work) {
    DeviceEntry *device = dialog.Operations().SelectDevice();
    if (device == nullptr)
        return;
    // held must stay alive until work has returned, because link refers to an object inside it.
    const auto held = dialog.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    work(link);
}

void RunNotepad(CPrintBenchDlg &dialog, NotepadMode mode) {
    const bool read = mode == NotepadMode::Read;
    // The lambda may capture the locals by reference because WithModule calls it before returning
    // and does not keep it.
    WithModule(dialog, [&](ModuleLink &link) {
        NotepadDialog notepad(link.handle(), link.address(), mode, dialog.questions(), &dialog);
        dialog.questions().showNotepad(notepad);
        // The result is read from the notepad object after showNotepad returns; zero counts as
        // success. The last argument of ShowMessage is 1 with a success and 0 with a failure, as
        // in the commands below.
        if (notepad.lastResult() == 0)
            dialog.ShowMessage(Utf8(read ? "读记事本操作成功!" : "写记事本操作成功!"),
                               read ? "Read Notepad Success!" : "Write Notepad Success!", 1);
        else
            dialog.ShowMessage(Utf8(read ? "读记事本操作失败! ×" : "写记事本操作失败! ×"),
                               Utf8(read ? "Read Notepad Failed! ×" : "Write Notepad Failed! ×"),
                               0);
    });
}

} // namespace

void ReadNotepad(CPrintBenchDlg &dialog) {
    RunNotepad(dialog, NotepadMode::Read);
}
void WriteNotepad(CPrintBenchDlg &dialog) {
    RunNotepad(dialog, NotepadMode::Write);
}

void ShowRandomNumber(CPrintBenchDlg &dialog) {
    WithModule(dialog, [&](ModuleLink &link) {
        unsigned char random[4] = {};
        if (PSGetRandomData(link.handle(), link.address(), random) != 0) {
            dialog.ShowMessage(Utf8("获取随机数失败! ×"), Utf8("Fail to get random data! ×"), 0);
            return;
        }
        QString hex;
        // Each byte becomes two digits padded with a zero, so 0x0A gives "0A" and the four bytes
        // make eight characters.
        for (unsigned char byte : random)
            hex += QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
        dialog.ShowMessage(Utf8("获取到的随机数为: ") + hex, "The random data is: " + hex, 1);
    });
}

void ShowTemplateCount(CPrintBenchDlg &dialog) {
    WithModule(dialog, [&](ModuleLink &link) {
        int count = 0;
        // The early return on failure keeps the initial 0 from being shown as a real count.
        if (PSTemplateNum(link.handle(), link.address(), &count) != 0) {
            dialog.ShowMessage(Utf8("读有效模板个数失败! ×"),
                               Utf8("Fail to read valid template number! ×"), 0);
            return;
        }
        dialog.ShowMessage(Utf8("有效模板个数为 %1 个!").arg(count),
                           QString("Valid template number: %1").arg(count), 1);
    });
}

} // namespace pb
