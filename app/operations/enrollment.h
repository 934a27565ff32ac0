// Enrollment: several presses of one finger merged into one template, stored at a chosen page.
#pragma once

class CPrintBenchDlg;

namespace pb {

void StartEnroll(CPrintBenchDlg &dialog);
void StartConEnroll(CPrintBenchDlg &dialog);

} // namespace pb
