// Builds the byte streams a module sends for an upload: the answer, then data packets.
#pragma once

#include "peers/frames.h"

// The answer 0 followed by `content` cut into 02 packets of `packetSize` and one 08 packet.
inline peers::Bytes UploadStream(const peers::Bytes &content, size_t packetSize) {
    peers::Bytes all = peers::Answer(0);
    size_t at = 0;
    while (content.size() - at > packetSize) {
        auto piece =
            peers::Bytes(content.begin() + long(at), content.begin() + long(at + packetSize));
        all = peers::Concat({all, peers::Frame(0x02, piece)});
        at += packetSize;
    }
    auto last = peers::Bytes(content.begin() + long(at), content.end());
    return peers::Concat({all, peers::Frame(0x08, last)});
}

inline peers::Bytes Pattern(size_t count, uint8_t seed = 1) {
    peers::Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}
