// The main dialog's tools for sample collection and image-based enrollment, one function per
// button: 2017 "CaptureImgDB" opens the sample collection, 2028 "@ ImageChange" converts a
// 225 x 313 image, 2027 "@ DownImage" enrolls from an image file.
#pragma once

namespace pb {

struct OperationContext;

// Opens the modal sample collection dialog on the selected device (button 2017).
void OpenSampleCapture(OperationContext &context);
// Converts a 225 x 313 BMP into a 256 x 288 BMP; needs no device (button 2028).
void ConvertUruImage(OperationContext &context);
// Downloads a BMP image into the module and stores its template at a chosen page (button 2027).
void DownloadImageTemplate(OperationContext &context);

} // namespace pb
