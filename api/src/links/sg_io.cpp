/*
 * Sends one command block with its data buffer as a blocking SG_IO request and reduces the
 * kernel's status fields to one SgOutcome. RunSgCommand fills the header and makes the call, and
 * InterpretSgResult then judges it from its arguments alone, without a descriptor.
 */
#include "links/sg_io.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace vantor {

namespace {

constexpr uint8_t kSenseSize = 32;
constexpr unsigned short kHostNoConnect = 0x01; // DID_NO_CONNECT: the device has gone away

} // namespace

SgOutcome InterpretSgResult(int ioctlResult, int ioctlErrno, const sg_io_hdr_t &header) {
    SgOutcome outcome;
    // When the ioctl itself fails the header carries no result, so errno alone decides whether the
    // device is gone.
    if (ioctlResult < 0) {
        outcome.deviceGone = ioctlErrno == ENODEV || ioctlErrno == ENXIO;
        return outcome;
    }
    if (header.host_status == kHostNoConnect) {
        outcome.deviceGone = true;
        return outcome;
    }
    if (header.status != 0 || header.host_status != 0 || header.driver_status != 0)
        return outcome;
    if (header.resid < 0 || static_cast<unsigned>(header.resid) > header.dxfer_len)
        return outcome;
    outcome.ok = true;
    // The check above keeps this subtraction from wrapping: 36 bytes requested with a residual of
    // 4 gives 32.
    outcome.transferred = header.dxfer_len - static_cast<unsigned>(header.resid);
    return outcome;
}

SgOutcome RunSgCommand(int fd, const uint8_t *cdb, uint8_t cdbLength, int dxferDirection,
                       uint8_t *data, size_t length, unsigned timeoutMs) {
    uint8_t sense[kSenseSize] = {};
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.cmd_len = cdbLength;
    header.cmdp = const_cast<uint8_t *>(cdb); // the kernel only reads the command block
    header.dxfer_direction = dxferDirection;
    header.dxferp = data;
    header.dxfer_len = static_cast<unsigned>(length);
    header.sbp = sense;
    header.mx_sb_len = kSenseSize;
    header.timeout = timeoutMs;
    const int rc = ioctl(fd, SG_IO, &header);
    // Saved at once, before another call can overwrite errno.
    const int error = rc < 0 ? errno : 0;
    return InterpretSgResult(rc, error, header);
}

} // namespace vantor
