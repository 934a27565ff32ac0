// Process-wide state of the library: the image layout that PSImgData2BMP assumes and the
// template length. Callers must not overlap calls, so plain atomics are enough.
#pragma once

#include "links/link.h"

#include <VantorAPIEx.h>

namespace vantor {

// The link kind whose image layout PSImgData2BMP assumes: that of the most recent
// PSOpenDeviceEx call (whatever its outcome) or of the most recent image that PSUpImage or
// PSGetImgDataFromBMP produced, so that an image is written in the layout it came in even when
// another kind of module was opened since. Usb before any.
LinkKind ImageLayoutKind();
void SetImageLayoutKind(int deviceType);
inline void SetImageLayoutKind(LinkKind kind) {
    SetImageLayoutKind(static_cast<int>(kind));
}

// Template length of USB/UDisk template transfers: 512 at load.
int TemplateLength();
void SetTemplateLength(int length);

// The link record behind a handle; nullptr for a null handle.
inline Link *LinkOf(DeviceHandle handle) {
    return static_cast<Link *>(handle);
}

// True when images on this link kind travel packed, two 4-bit pixels per byte (serial only).
inline bool UsesPackedImages(LinkKind kind) {
    return kind == LinkKind::Serial;
}

} // namespace vantor
