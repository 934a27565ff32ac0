#include "template_list.h"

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

#include <QTableWidget>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

QTableWidget &List(OperationContext &context) {
    return context.display.templateList();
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
DeviceEntry *SelectedDevice(OperationContext &context) {
    return context.session.Operations().SelectDevice();
}

} // namespace

void RefreshTemplateList(OperationContext &context) {
    QTableWidget &list = List(context);
    list.setRowCount(0);
    SelectedPageId = -1;
    DeviceEntry *device = context.session.currentDevice();
    if (device == nullptr)
        return;
    const int capacity = device->libraryCapacity;
    if (KeepsOwnTemplateFile(capacity)) {
        if (const auto pageIds = ReadTemplateFile())
            for (int pageId : *pageIds)
                AppendRow(list, list.rowCount(), pageId);
        return;
    }
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    FillFromIndexTable(list, link, capacity);
}

int IsTemplateListed(OperationContext &context, int pageId) {
    int listed = 0;
    context.display.RunOnDisplayThread([&] { listed = RowOf(List(context), pageId) >= 0 ? 1 : 0; });
    return listed;
}

void InsertTemplateRow(OperationContext &context, int pageId) {
    context.display.RunOnDisplayThread([&] {
        QTableWidget &list = List(context);
        AppendRow(list, std::clamp(pageId, 0, list.rowCount()), pageId);
    });
}

QList<int> ListedPageIds(OperationContext &context) {
    QList<int> pageIds;
    context.display.RunOnDisplayThread([&] { pageIds = PageIds(List(context)); });
    return pageIds;
}

void TemplateListClicked(OperationContext &context) {
    SelectedPageId = -1;
    const QList<QTableWidgetItem *> selected = List(context).selectedItems();
    if (selected.isEmpty())
        return;
    SelectedPageId = selected.first()->text().toInt();
    SelectedRowIndex = selected.first()->row();
}

void DeleteOneTemplate(OperationContext &context) {
    DeviceEntry *device = SelectedDevice(context);
    if (device == nullptr)
        return;
    const int pageId = SelectedPageId.load();
    if (pageId < 0) {
        context.display.ShowMessage(Utf8("先请选定要删除的模板! ×"),
                                    "Please select the template first. ", 0);
        return;
    }
    if (!context.questions.yesNo(IsChinese() ? Utf8("你确实要删除指定的用户吗?")
                                             : "Do you really want to delete the user?",
                                 "PrintBench"))
        return;
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    const int code = PSDelChar(link.handle(), link.address(), pageId, 1);
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return;
    }
    // The row that shows the deleted page id goes, wherever later insertions have moved it.
    QTableWidget &list = List(context);
    const int row = RowOf(list, pageId);
    if (row >= 0)
        list.removeRow(row);
    WriteFailureReport fileFailure(context.display);
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile(PageIds(list), &fileFailure.error);
    context.display.ShowMessage(Utf8("删除指定地址成功!  (FingerID=%1)").arg(pageId),
                                QString("Delete the address success!  (FingerID=%1)").arg(pageId),
                                1);
    SelectedPageId = -1;
}

void EmptyTemplateLibrary(OperationContext &context) {
    DeviceEntry *device = SelectedDevice(context);
    if (device == nullptr)
        return;
    if (!context.questions.yesNo(IsChinese() ? Utf8("你确实要清空所有用户吗?")
                                             : "Do you really want to clear all user?",
                                 "PrintBench"))
        return;
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    const int code = PSEmpty(link.handle(), link.address());
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return;
    }
    List(context).setRowCount(0);
    NextPageId = 0;
    SelectedPageId = -1;
    WriteFailureReport fileFailure(context.display);
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile({}, &fileFailure.error);
    context.display.ShowMessage(Utf8("删除成功!"), "Success to clear!", 1);
}

} // namespace pb
