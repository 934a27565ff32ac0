// Verification and identification: Match against the selected template, Search the library once,
// and the continuous searches (normal and high-speed).
#pragma once

class CPrintBenchDlg;

namespace pb {

void StartMatch(CPrintBenchDlg &dialog);
void StartSearch(CPrintBenchDlg &dialog);
// highSpeed false: "Con Search" with PSSearch; true: "Quick Search" with PSHighSpeedSearch.
void StartContinuousSearch(CPrintBenchDlg &dialog, bool highSpeed);

} // namespace pb
