/*
 * Keeps the dialog's table of occupied library pages in step with the module and, for some
 * capacities, with a template file. Refill is the common path for filling: it clears the table and
 * the selection, then takes the ids from the file or from a callback that supplies the module's
 * pages. Workers reach the table through RunOnDisplayThread, while the click and delete handlers
 * use it directly and so belong on the dialog's thread. The delete operations change the module
 * first, then the table, then the file.
 */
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
#include <functional>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

QTableWidget &List(OperationContext &context) {
    return context.display.templateList();
}

// The row index must lie between 0 and the row count. The table takes ownership of the new item.
void AppendRow(QTableWidget &list, int row, int pageId) {
    list.insertRow(row);
    auto *item = new QTableWidgetItem(QString::number(pageId));
    item->setTextAlignment(Qt::AlignCenter);
    list.setItem(row, 0, item);
}

// Compares the shown text, so it finds the first row if an id is listed twice, and gives -1 if
// there is none.
int RowOf(QTableWidget &list, int pageId) {
    const QString text = QString::number(pageId);
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.item(row, 0) != nullptr && list.item(row, 0)->text() == text)
            return row;
    return -1;
}

// Relies on each row having an item in column 0, which AppendRow sets.
QList<int> PageIds(QTableWidget &list) {
    QList<int> pageIds;
    for (int row = 0; row < list.rowCount(); ++row)
        pageIds << list.item(row, 0)->text().toInt();
    return pageIds;
}

// Puts an id at the row of its own number, or at the end of a shorter list: ids 0, 1, 5 land in
// rows 0, 1, 2. Ascending input therefore stays in order.
void Fill(QTableWidget &list, const QList<int> &pageIds) {
    for (int pageId : pageIds)
        AppendRow(list, std::min(pageId, list.rowCount()), pageId);
}

// Step 1 of the dialog-thread operations; the device, or null after the no-device text.
DeviceEntry *SelectedDevice(OperationContext &context) {
    return context.session.Operations().SelectDevice();
}

} // namespace

namespace {

// Empties the list and fills it for the selected device: from the template file for the
// capacities that keep one, else with the pages `moduleList` gives for the device.
void Refill(OperationContext &context, const std::function<QList<int>(DeviceEntry &)> &moduleList) {
    QTableWidget &list = List(context);
    list.setRowCount(0);
    // The selected row is gone with the others, so its page id must not stay behind for a later
    // match or delete.
    context.display.SetSelectedPageId(-1);
    DeviceEntry *device = context.session.currentDevice();
    if (device == nullptr)
        return;
    // These capacities take the file's order as it is, and moduleList is not called, so the module
    // is not asked even if the file cannot be read.
    if (KeepsOwnTemplateFile(device->libraryCapacity)) {
        if (const auto pageIds = ReadTemplateFile())
            for (int pageId : *pageIds)
                AppendRow(list, list.rowCount(), pageId);
        return;
    }
    Fill(list, moduleList(*device));
}

} // namespace

QList<int> ReadListedPages(DeviceHandle handle, unsigned int address, int capacity) {
    QList<int> pageIds;
    int count = 0;
    if (PSTemplateNum(handle, address, &count) != PS_OK || count <= 0)
        return pageIds;
    // One table covers 256 pages, and the division rounds up: capacity 256 needs 1 table, 257
    // needs 2.
    const int pages = (capacity - 1) / 256 + 1;
    unsigned char table[32] = {};
    for (int page = 0; page < pages; ++page) {
        // A failed read keeps the pages found so far, so the result may be partial.
        if (PSReadIndexTable(handle, address, page, table) != PS_OK)
            return pageIds;
        for (int j = 0; j < 32; ++j) {
            // Bit k of byte j, lowest bit first, stands for page * 256 + 8 * j + k. In table 1,
            // bit 3 of byte 2 is page id 256 + 16 + 3 = 275.
            const int base = page * 256 + 8 * j;
            if (base >= capacity)
                return pageIds;
            for (int k = 0; k < 8; ++k)
                if (table[j] & (1 << k))
                    pageIds << base + k;
        }
    }
    return pageIds;
}

void RefreshTemplateList(OperationContext &context) {
    Refill(context, [&](DeviceEntry &device) {
        // The hold lasts until the pages are read. Without it the list stays empty.
        const auto held = context.session.Operations().HoldModule(device);
        if (!held)
            return QList<int>();
        return ReadListedPages(held->link.handle(), held->link.address(), device.libraryCapacity);
    });
}

void ShowTemplateList(OperationContext &context, const QList<int> &pageIds) {
    Refill(context, [&](DeviceEntry &) { return pageIds; });
}

int IsTemplateListed(OperationContext &context, int pageId) {
    int listed = 0;
    // The lambda writes to a local by reference, so this depends on RunOnDisplayThread returning
    // only after the lambda has run.
    context.display.RunOnDisplayThread([&] { listed = RowOf(List(context), pageId) >= 0 ? 1 : 0; });
    return listed;
}

void InsertTemplateRow(OperationContext &context, int pageId) {
    context.display.RunOnDisplayThread([&] {
        QTableWidget &list = List(context);
        // With 3 rows, id 1 goes in at row 1 and id 7 at row 3, the end.
        AppendRow(list, std::clamp(pageId, 0, list.rowCount()), pageId);
    });
}

QList<int> ListedPageIds(OperationContext &context) {
    QList<int> pageIds;
    context.display.RunOnDisplayThread([&] { pageIds = PageIds(List(context)); });
    return pageIds;
}

void TemplateListClicked(OperationContext &context) {
    // Reset first, so a click that leaves nothing selected ends with -1.
    context.display.SetSelectedPageId(-1);
    const QList<QTableWidgetItem *> selected = List(context).selectedItems();
    if (selected.isEmpty())
        return;
    context.display.SetSelectedPageId(selected.first()->text().toInt());
    context.display.SetSelectedRowIndex(selected.first()->row());
}

void DeleteOneTemplate(OperationContext &context) {
    DeviceEntry *device = SelectedDevice(context);
    if (device == nullptr)
        return;
    const int pageId = context.display.SelectedPageId();
    if (pageId < 0) {
        context.display.ShowMessage(Utf8("先请选定要删除的模板! ×"),
                                    "Please select the template first. ", 0);
        return;
    }
    if (!context.questions.yesNo(IsChinese() ? Utf8("你确实要删除指定的用户吗?")
                                             : "Do you really want to delete the user?",
                                 "PrintBench"))
        return;
    // The module is taken only after the question is answered, so it is not held while the
    // operator decides.
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    // Must succeed before the table or file is touched; on failure both still show the template.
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
    // The file is rewritten from the remaining rows, so the row has to be removed before this.
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile(PageIds(list), &fileFailure.error);
    context.display.ShowMessage(Utf8("删除指定地址成功!  (FingerID=%1)").arg(pageId),
                                QString("Delete the address success!  (FingerID=%1)").arg(pageId),
                                1);
    // The deleted id is no longer valid; -1 makes the next delete or match ask for a selection.
    context.display.SetSelectedPageId(-1);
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
    // As with a single delete, a failure here leaves the list, the next page id and the file
    // unchanged.
    const int code = PSEmpty(link.handle(), link.address());
    if (code != 0) {
        context.display.ShowInfo(ResultText(code), 0);
        return;
    }
    List(context).setRowCount(0);
    // With the library empty, numbering starts again at page 0.
    context.session.SetNextPageId(0);
    context.display.SetSelectedPageId(-1);
    WriteFailureReport fileFailure(context.display);
    if (KeepsOwnTemplateFile(device->libraryCapacity))
        RewriteTemplateFile({}, &fileFailure.error);
    context.display.ShowMessage(Utf8("删除成功!"), "Success to clear!", 1);
}

} // namespace pb
