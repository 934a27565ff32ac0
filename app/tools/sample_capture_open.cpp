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
    // A worker of the main dialog that was just cancelled may still be in its last call.
    auto lock = dialog.Operations().LockModule();
    // A COM module is opened for the dialog's lifetime and closed when it ends.
    ModuleLink link(*device);
    if (!link.isOpen()) {
        dialog.EnableControls(1, 1, 1);
        return;
    }
    RunSampleCaptureDialog(link.handle(), link.address(), dialog.questions(), &dialog);
}

} // namespace pb
