// One SCSI command through the SG_IO request of a /dev/sg* node, and how its result is read.
#pragma once

#include <scsi/sg.h>

#include <cstddef>
#include <cstdint>

namespace vantor {

struct SgOutcome {
    bool ok = false;         // the command completed with GOOD status and no transport error
    size_t transferred = 0;  // data bytes moved: requested length minus the residual count
    bool deviceGone = false; // the device vanished; every later command will fail too
};

// Reads the result of an SG_IO request: ioctlResult and ioctlErrno as the ioctl left them,
// `header` as the kernel filled it in. A residual count below 0 or above the requested length
// cannot be trusted and fails the command.
SgOutcome InterpretSgResult(int ioctlResult, int ioctlErrno, const sg_io_hdr_t &header);

// Issues one command. dxferDirection is SG_DXFER_TO_DEV, SG_DXFER_FROM_DEV or SG_DXFER_NONE.
SgOutcome RunSgCommand(int fd, const uint8_t *cdb, uint8_t cdbLength, int dxferDirection,
                       uint8_t *data, size_t length, unsigned timeoutMs);

} // namespace vantor
