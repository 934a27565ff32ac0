/*
 * Draws 16 random bytes from the kernel, sets the UUID version and variant bits and prints them as
 * hex.
 */
#include "run_id.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>

namespace results {

namespace {
constexpr int kUuidBytes = 16;
constexpr uint8_t kVersion4 = 0x40, kVariantRfc4122 = 0x80;
} // namespace

std::string NewRunId() {
    uint8_t b[kUuidBytes];
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b))
        return {};
    // The high four bits become the version: 0xA7 turns into 0x47.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | kVersion4);
    // The top two bits become binary 10, so 0xFF turns into 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | kVariantRfc4122);
    // Holds the 36 characters and the closing zero.
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

} // namespace results
