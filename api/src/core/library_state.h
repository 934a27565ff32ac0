// Process-wide state of the library: the link kind of the most recent open and the template
// length. Callers must not overlap calls, so plain atomics are enough.
#pragma once

#include "links/link.h"

#include <VantorAPIEx.h>

namespace vantor {

// Link kind of the most recent PSOpenDeviceEx call, whatever its outcome; Usb before any open.
LinkKind LastOpenedKind();
void SetLastOpenedKind(int deviceType);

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
