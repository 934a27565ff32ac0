/*
 * Keeps two process-wide settings in atomics and maps packet size codes to byte counts.
 */
#include "core/library_state.h"

#include <atomic>

namespace vantor {
namespace {
std::atomic<int> lastOpenedKind{static_cast<int>(LinkKind::Usb)};
std::atomic<int> templateLength{512};
} // namespace

LinkKind ImageLayoutKind() {
    int kind = lastOpenedKind.load();
    // The stored value is the caller's raw device type, so anything other than 1 or 2 reads back
    // as Usb.
    return kind == 1 ? LinkKind::Serial : kind == 2 ? LinkKind::UDisk : LinkKind::Usb;
}

void SetImageLayoutKind(int deviceType) {
    lastOpenedKind.store(deviceType);
}

int TemplateLength() {
    return templateLength.load();
}
void SetTemplateLength(int length) {
    templateLength.store(length);
}

int PacketSizeOfCode(int code) {
    switch (code) {
    case 0: return 32;
    case 1: return 64;
    case 3: return 256;
    // Code 2 lands here, as does any out-of-range code.
    default: return 128;
    }
}

} // namespace vantor
