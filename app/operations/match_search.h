// Verification and identification: Match against the selected template, Search the library once,
// and the continuous searches (normal and high-speed).
#pragma once

namespace pb {

struct OperationContext;

void StartMatch(OperationContext &context);
void StartSearch(OperationContext &context);
// highSpeed false: "Con Search" with PSSearch; true: "Quick Search" with PSHighSpeedSearch.
void StartContinuousSearch(OperationContext &context, bool highSpeed);

} // namespace pb
