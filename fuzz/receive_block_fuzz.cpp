// Arbitrary blocks from a USB link: the answer parser must stay inside the bytes it read.
#include "core/exchange.h"
#include "scripted_links.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int readLength : {64, 512}) {
        vantor::Link link;
        link.kind = vantor::LinkKind::Usb;
        link.block = std::make_unique<fuzzing::ScriptedBlocks>(data, size);
        vantor::Body body;
        body.clear();
        if (vantor::ReceivePacket(link, body, readLength, 8000) && body.size() > readLength - 6)
            std::abort();
    }
    return 0;
}
