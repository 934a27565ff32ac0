// The image operations of the main dialog: Capture, Con Capture, Save Image, Load Image.
#pragma once

namespace pb {

struct OperationContext;

void StartCapture(OperationContext &context);
void StartConCapture(OperationContext &context);
void SaveImage(OperationContext &context);
void LoadImage(OperationContext &context);

} // namespace pb
