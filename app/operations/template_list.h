// The template list of the main dialog: which library pages hold a template, and the two
// operations that delete templates.
#pragma once

#include <QList>
#include <VantorAPIEx.h>

namespace pb {

struct OperationContext;

// Empties and refills the list for the selected device (from the module's index table, or from
// "FGTemplate.dat" for the modules of capacity 120, 376 and 888). Shows no message.
void RefreshTemplateList(OperationContext &context);
// The two halves of RefreshTemplateList for a module: the occupied pages from its index table
// (on any thread, the link held), and the list filled with them for the selected device (the
// template file instead for the capacities that keep one).
QList<int> ReadListedPages(DeviceHandle handle, unsigned int address, int capacity);
void ShowTemplateList(OperationContext &context, const QList<int> &pageIds);
// 1 when a row shows this page id, else 0. Callable from workers.
int IsTemplateListed(OperationContext &context, int pageId);
// Inserts a row for the page id at index page id (at the end when the list is shorter).
// Callable from workers.
void InsertTemplateRow(OperationContext &context, int pageId);
// The page ids of the rows in list order. Callable from workers.
QList<int> ListedPageIds(OperationContext &context);
// A click on the list: the clicked row's page id, or -1.
void TemplateListClicked(OperationContext &context);
void DeleteOneTemplate(OperationContext &context);
void EmptyTemplateLibrary(OperationContext &context);

} // namespace pb
