// Steps that the fingerprint operations share: waiting for a finger and bringing the captured
// image to the PC.
#pragma once

#include <QString>

namespace pb {

struct OperationContext;

class ModuleLink;
class WorkerRun;

// -1 (send), -2 (receive) and 1 (packet receive error): the link itself failed.
bool IsLinkFailure(int code);

// -1 (send), -2 (receive) and -3 (a damaged answer): after such a result of a command that
// changes the module, nobody knows whether the module carried it out.
bool OutcomeUnknown(int code);

// The library's text of a result code, copied at once.
QString ResultText(int code);

enum class WaitVariant { Capture, ContinuousCapture };

struct WaitResult {
    bool ended = false; // the operation ends here (stopped, or a link failure already shown)
    int code = 0;       // result of the last capture call
    int elapsedMs = 0;  // duration of that call
};

// Calls PSGetImage until a finger is on the sensor (result other than 2).
WaitResult WaitForFinger(OperationContext &context, ModuleLink &link, WorkerRun &run,
                         WaitVariant variant);

// Shows a text unless the operation has been stopped. The check runs on the dialog's thread
// together with the display, so no text of a stopped worker can follow Cancel's own.
void ShowUnlessStopped(OperationContext &context, WorkerRun &run, const QString &chinese,
                       const QString &english, int success);

// Shows the upload text, uploads the image, flips it when the correction is on, keeps it in
// LastImage, writes it to the temporary image file and shows that. 0, or the failing code.
// With run given, the upload text is dropped once the operation has been stopped; with announce
// false the caller has shown its own text.
int UploadAndShowImage(OperationContext &context, ModuleLink &link, WorkerRun *run = nullptr,
                       bool announce = true);

} // namespace pb
