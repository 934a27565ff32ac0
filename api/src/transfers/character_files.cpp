// Templates to and from character files: the raw template bytes, no header.
#include "commands/command_helpers.h"
#include "files/atomic_file.h"
#include "transfers/transfer_bounds.h"

#include <cstdio>

using namespace vantor;

int PSUpChar2File(DeviceHandle h, unsigned int addr, int bufferId, const char *path) {
    if (!ValidBuffer(bufferId) || path == nullptr)
        return -4;
    uint8_t buffer[kMaxTemplateBytes] = {};
    int length = 0;
    int r = PSUpChar(h, addr, bufferId, buffer, &length);
    if (r != 0)
        return r;
    // Written whole or not at all: a failed write never leaves a half template behind.
    if (!WriteFileAtomically(path, buffer, static_cast<size_t>(length)))
        return -6;
    return 0;
}

int PSDownCharFromFile(DeviceHandle h, unsigned int addr, int bufferId, const char *path) {
    if (!ValidBuffer(bufferId) || path == nullptr)
        return -4;
    uint8_t buffer[kMaxTemplateBytes] = {};
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return -7;
    size_t total = 0;
    bool tooLong = false;
    for (;;) {
        const size_t room = sizeof buffer - total;
        if (room == 0) {
            tooLong = std::fgetc(file) != EOF;
            break;
        }
        const size_t n = std::fread(buffer + total, 1, room < 1024 ? room : 1024, file);
        if (n == 0)
            break;
        total += n;
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return -7;
    if (tooLong)
        return -8;
    return PSDownChar(h, addr, bufferId, buffer, static_cast<int>(total));
}
