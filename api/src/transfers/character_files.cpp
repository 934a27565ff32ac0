// Templates to and from character files: the raw template bytes, no header.
#include "commands/command_helpers.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"
#include "transfers/transfer_bounds.h"

using namespace vantor;

int PSUpChar2File(DeviceHandle h, unsigned int addr, int bufferId, const char *path) {
    if (!ValidBuffer(bufferId) || path == nullptr)
        return PS_ERR_ARGUMENT;
    uint8_t buffer[kMaxTemplateBytes] = {};
    int length = 0;
    int r = PSUpChar(h, addr, bufferId, buffer, &length);
    if (r != PS_OK)
        return r;
    // Written whole or not at all: a failed write never leaves a half template behind.
    if (!WriteFileAtomically(path, buffer, static_cast<size_t>(length)))
        return PS_ERR_CREATE_FILE;
    return PS_OK;
}

int PSDownCharFromFile(DeviceHandle h, unsigned int addr, int bufferId, const char *path) {
    if (!ValidBuffer(bufferId) || path == nullptr)
        return PS_ERR_ARGUMENT;
    uint8_t buffer[kMaxTemplateBytes] = {};
    size_t total = 0;
    switch (ReadRegularFile(path, buffer, sizeof buffer, &total)) {
    case FileRead::Ok: break;
    case FileRead::TooLong: return PS_ERR_FILE_SIZE;
    default:
        return PS_ERR_OPEN_FILE; // missing, unreadable, or not a regular file (a FIFO, a folder, a
                                 // device)
    }
    return PSDownChar(h, addr, bufferId, buffer, static_cast<int>(total));
}
