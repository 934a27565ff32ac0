// The small module operations of the main dialog: the notepad, the random number and the
// template count. They run on the dialog's thread.
#pragma once

namespace pb {

struct OperationContext;

void ReadNotepad(OperationContext &context);
void WriteNotepad(OperationContext &context);
void ShowRandomNumber(OperationContext &context);
void ShowTemplateCount(OperationContext &context);

} // namespace pb
