/*
 * Starts from an all-zero block, so just the bytes that carry a value need to be set.
 */
#include "links/usb_control_block.h"

namespace vantor {

UsbControlBlock BuildUsbControlBlock(int flag, uint32_t length) {
    UsbControlBlock block{};
    block[0] = flag == 0 ? 0 : 1;
    block[2] = static_cast<uint8_t>(length & 0xFF);
    block[3] = static_cast<uint8_t>(length >> 8 & 0xFF);
    block[6] = 2;
    block[8] = 1;
    return block;
}

} // namespace vantor
