// Arbitrary bytes on the virtual module's serial line, in arbitrary pieces: every frame the
// scanner takes out is within bounds and encodes back to a frame that parses the same.
#include "frame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vmodule::FrameScanner scanner;
    size_t at = 0;
    while (at < size) {
        // The byte at each cut picks the length of the next piece.
        size_t piece = 1 + data[at] % 64;
        if (piece > size - at)
            piece = size - at;
        scanner.Feed({data + at, piece});
        at += piece;
        vmodule::Packet packet;
        vmodule::ParseStatus status;
        while (scanner.Next(packet, status)) {
            if (packet.payload.size() > vmodule::kMaxPayload)
                std::abort();
            if (status != vmodule::ParseStatus::Ok)
                continue;
            std::vector<uint8_t> again;
            vmodule::EncodeFrame(packet.address, packet.id, packet.payload, again);
            vmodule::Packet parsed;
            size_t used = 0;
            if (vmodule::ParseFrame(again, parsed, used) != vmodule::ParseStatus::Ok ||
                used != again.size() || parsed.payload != packet.payload || parsed.id != packet.id)
                std::abort();
        }
    }
    return 0;
}
