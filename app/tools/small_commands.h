// The small module operations of the main dialog: the notepad, the random number and the
// template count. They run on the dialog's thread.
#pragma once

class CPrintBenchDlg;

namespace pb {

void ReadNotepad(CPrintBenchDlg &dialog);
void WriteNotepad(CPrintBenchDlg &dialog);
void ShowRandomNumber(CPrintBenchDlg &dialog);
void ShowTemplateCount(CPrintBenchDlg &dialog);

} // namespace pb
