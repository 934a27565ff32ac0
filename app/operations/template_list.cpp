#include "template_list.h"

#include "../shell/control_ids.h"

#include "../shell/dialog_thread.h"
#include "../shell/operation_frame.h"
#include "../shell/print_bench_dlg.h"
#include "../shell/program_state.h"
#include "../shell/write_failure.h"
#include "capture_steps.h"
#include "template_file.h"

#include <QTableWidget>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

QTableWidget &List(CPrintBenchDlg &dialog) {
    return *dialog.controlAs<QTableWidget>(ctl::kTemplateList);
}

void AppendRow(QTableWidget &list, int row, int pageId) {
    list.insertRow(row);
    auto *item = new QTableWidgetItem(QString::number(pageId));
    item->setTextAlignment(Qt::AlignCenter);
    list.setItem(row, 0, item);
}

int RowOf(QTableWidget &list, int pageId) {
    const QString text = QString::number(pageId);
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.item(row, 0) != nullptr && list.item(row, 0)->text() == text)
            return row;
    return -1;
}

QList<int> PageIds(QTableWidget &list) {
    QList<int> pageIds;
    for (int row = 0; row < list.rowCount(); ++row)
        pageIds << list.item(row, 0)->text().toInt();
    return pageIds;
}

void FillFromIndexTable(QTableWidget &list, ModuleLink &link, int capacity) {
    int count = 0;
    if (PSTemplateNum(link.handle(), link.address(), &count) != 0 || count <= 0)
        return;
    const int pages = (capacity - 1) / 256 + 1;
    unsigned char table[32] = {};
    for (int page = 0; page < pages; ++page) {
        if (PSReadIndexTable(link.handle(), link.address(), page, table) != 0)
            return;
        for (int j = 0; j < 32; ++j) {
            const int base = page * 256 + 8 * j;
            if (base >= capacity)
                return;
            for (int k = 0; k < 8; ++k)
                if (table[j] & (1 << k))
                    AppendRow(list, std::min(base + k, list.rowCount()), base + k);
        }
    }
}

// Step 1 of the dialog-thread operations; the device, or null after the no-device text.
DeviceEntry *SelectedDevice(CPrintBenchDlg &dialog) {
    return dialog.Operations().SelectDevice();
}

} // namespace

void RefreshTemplateList(CPrintBenchDlg &dialog) {
    dialog.ReadBoxes();
    QTableWidget &list = List(dialog);
    list.setRowCount(0);
    SelectedPageId = -1;
    DeviceEntry *device = nullptr;
    if (dialog.GetCurrentDevice(&device) == 0)
        return;
    const int capacity = device->libraryCapacity;
    if (KeepsOwnTemplateFile(capacity)) {
        if (const auto pageIds = ReadTemplateFile())
            for (int pageId : *pageIds)
                AppendRow(list, list.rowCount(), pageId);
        return;
    }
    const auto held = dialog.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    FillFromIndexTable(list, link, capacity);
}

int IsTemplateListed(CPrintBenchDlg &dialog, int pageId) {
    int listed = 0;
    RunOnThreadOf(&dialog, [&] { listed = RowOf(List(dialog), pageId) >= 0 ? 1 : 0; });
    return listed;
}

void InsertTemplateRow(CPrintBenchDlg &dialog, int pageId) {
    RunOnThreadOf(&dialog, [&] {
        QTableWidget &list = List(dialog);
        AppendRow(list, std::clamp(pageId, 0, list.rowCount()), pageId);
    });
}

QList<int> ListedPageIds(CPrintBenchDlg &dialog) {
    QList<int> pageIds;
    RunOnThreadOf(&dialog, [&] { pageIds = PageIds(List(dialog)); });
    return pageIds;
}

void TemplateListClicked(CPrintBenchDlg &dialog) {
    SelectedPageId = -1;
    const QList<QTableWidgetItem *> selected = List(dialog).selectedItems();
    if (selected.isEmpty())
        return;
    SelectedPageId = selected.first()->text().toInt();
    SelectedRowIndex = selected.first()->row();
}

void DeleteOneTemplate(CPrintBenchDlg &dialog) {
    DeviceEntry *device = SelectedDevice(dialog);
    if (device == nullptr)
        return;
    const int pageId = SelectedPageId.load();
    if (pageId < 0) {
        dialog.ShowMessage(Utf8("先请选定要删除的模板! ×"), "Please select the template first. ",
                           0);
        return;
    }
    if (!dialog.questions().yesNo(IsChinese() ? Utf8("你确实要删除指定的用户吗?")
                                              : "Do you really want to delete the user?",
                                  "PrintBench"))
        return;
    const auto held = dialog.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    const int code = PSDelChar(link.handle(), link.address(), pageId, 1);
    if (code != 0) {
        dialog.ShowInfo(ResultText(code), 0);
        return;
    }
    // The row that shows the deleted page id goes, wherever later insertions have moved it.
    QTableWidget &list = List(dialog);
    const int row = RowOf(list, pageId);
    if (row >= 0)
        list.removeRow(row);
    WriteFailureReport fileFailure(dialog);
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile(PageIds(list), &fileFailure.error);
    dialog.ShowMessage(Utf8("删除指定地址成功!  (FingerID=%1)").arg(pageId),
                       QString("Delete the address success!  (FingerID=%1)").arg(pageId), 1);
    SelectedPageId = -1;
}

void EmptyTemplateLibrary(CPrintBenchDlg &dialog) {
    DeviceEntry *device = SelectedDevice(dialog);
    if (device == nullptr)
        return;
    if (!dialog.questions().yesNo(IsChinese() ? Utf8("你确实要清空所有用户吗?")
                                              : "Do you really want to clear all user?",
                                  "PrintBench"))
        return;
    const auto held = dialog.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    const int code = PSEmpty(link.handle(), link.address());
    if (code != 0) {
        dialog.ShowInfo(ResultText(code), 0);
        return;
    }
    List(dialog).setRowCount(0);
    NextPageId = 0;
    SelectedPageId = -1;
    WriteFailureReport fileFailure(dialog);
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile({}, &fileFailure.error);
    dialog.ShowMessage(Utf8("删除成功!"), "Success to clear!", 1);
}

} // namespace pb
