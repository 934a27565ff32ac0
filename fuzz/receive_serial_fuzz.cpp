// Arbitrary bytes on a serial line: the receive path and the upload stream must never read or
// write out of bounds, and a stream never grows past its object.
#include "core/exchange.h"
#include "scripted_links.h"
#include "transfers/streams.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    {
        vantor::Link link;
        link.kind = vantor::LinkKind::Serial;
        link.serial = std::make_unique<fuzzing::ScriptedSerial>(data, size);
        vantor::Body body;
        body.clear();
        if (vantor::ReceivePacket(link, body, 64, 1000) && body.size() > vantor::kBodyBufferSize)
            std::abort();
    }
    {
        vantor::Link link;
        link.kind = vantor::LinkKind::Serial;
        link.serial = std::make_unique<fuzzing::ScriptedSerial>(data, size);
        constexpr int kCapacity = 512;
        uint8_t buffer[kCapacity + 8];
        std::memset(buffer, 0xA5, sizeof buffer);
        int total = -1;
        vantor::ReceiveUploadStream(link, buffer, kCapacity, {-3, true}, &total);
        if (total > kCapacity)
            std::abort();
        for (int i = kCapacity; i < kCapacity + 8; ++i)
            if (buffer[i] != 0xA5)
                std::abort();
    }
    return 0;
}
