// Button 2017 "CaptureImgDB": the sample collection dialog on the selected device.
#include "sample_capture_dialog.h"
#include "tool_entry_points.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/operation_frame.h"
#include "../shell/questions.h"

namespace pb {

void OpenSampleCapture(OperationContext &context) {
    DeviceEntry *device = context.session.Operations().SelectDevice();
    if (device == nullptr)
        return;
    // Held for the dialog's lifetime: a main-dialog worker that was just cancelled finishes its
    // last call first, and a COM module stays open until the dialog ends.
    const auto held = context.session.Operations().HoldModule(*device);
    if (!held)
        return;
    ModuleLink &link = held->link;
    RunSampleCaptureDialog(link.handle(), link.address(), context.questions,
                           context.session.switches().ImageFlipCorrection,
                           context.display.toolParent());
}

} // namespace pb
