// The image operations of the main dialog: Capture, Con Capture, Save Image, Load Image.
#pragma once

class CPrintBenchDlg;

namespace pb {

void StartCapture(CPrintBenchDlg &dialog);
void StartConCapture(CPrintBenchDlg &dialog);
void SaveImage(CPrintBenchDlg &dialog);
void LoadImage(CPrintBenchDlg &dialog);

} // namespace pb
