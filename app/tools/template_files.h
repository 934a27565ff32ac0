// Templates between the module's library and PC files: ".mb" template library files (records
// back to back) and ".dat" character files (one record).
#pragma once

class CPrintBenchDlg;

namespace pb {

void StartDownFingerDB(CPrintBenchDlg &dialog);
void StartUpFingerDB(CPrintBenchDlg &dialog);
void UpOneFinger(CPrintBenchDlg &dialog);

} // namespace pb
