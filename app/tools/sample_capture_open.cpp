// Button 2017 "CaptureImgDB": the sample collection dialog on the selected device.
#include "sample_capture_dialog.h"
#include "tool_entry_points.h"

#include "../shell/operation_frame.h"
#include "../shell/print_bench_dlg.h"

namespace pb {

void OpenSampleCapture(CPrintBenchDlg &dialog) {
    DeviceEntry *device = dialog.Operations().SelectDevice();
    if (device == nullptr)
        return;
    // Held for the dialog's lifetime: a main-dialog worker that was just cancelled finishes its
    // last call first, and a COM module stays open until the dialog ends.
    const auto held = dialog.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    RunSampleCaptureDialog(link.handle(), link.address(), dialog.questions(), &dialog);
}

} // namespace pb
