/*
 * Checks how InterpretSgResult turns an ioctl return value, its errno and a filled-in sg header
 * into success, a byte count and a device-gone flag. Each table row becomes a zeroed header with
 * five fields set, so no device is opened, and the row's name labels a mismatch.
 */
#include "links/sg_io.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vantor {
namespace {

struct ResultCase {
    const char *name;
    int rc;
    int error;
    unsigned char status;
    unsigned short host;
    unsigned short driver;
    unsigned length;
    int resid;
    bool ok;
    size_t transferred;
    bool gone;
};

// Success needs clean status fields and a residue between 0 and the length; the count is length
// minus residue, so 64 with residue 52 gives 12. A residue of 64 still succeeds with 0 bytes,
// while 65 or -1 fails. Failing rows expect 0 bytes, and only host status 0x01, ENODEV and ENXIO
// mark the device as gone.
TEST(SgIo, ReadsTheResultOfOneCommand) {
    const ResultCase cases[] = {
        {"all moved", 0, 0, 0, 0, 0, 64, 0, true, 64, false},
        {"short read", 0, 0, 0, 0, 0, 64, 52, true, 12, false},
        {"nothing moved", 0, 0, 0, 0, 0, 64, 64, true, 0, false},
        {"residue above length", 0, 0, 0, 0, 0, 64, 65, false, 0, false},
        {"negative residue", 0, 0, 0, 0, 0, 64, -1, false, 0, false},
        {"check condition", 0, 0, 0x02, 0, 0, 64, 0, false, 0, false},
        {"busy", 0, 0, 0x08, 0, 0, 64, 0, false, 0, false},
        {"host timeout", 0, 0, 0, 0x03, 0, 64, 0, false, 0, false},
        {"host gone", 0, 0, 0, 0x01, 0, 64, 0, false, 0, true},
        {"driver sense", 0, 0, 0, 0, 0x08, 64, 0, false, 0, false},
        {"ioctl no device", -1, ENODEV, 0, 0, 0, 64, 0, false, 0, true},
        {"ioctl no such address", -1, ENXIO, 0, 0, 0, 64, 0, false, 0, true},
        {"ioctl interrupted", -1, EINTR, 0, 0, 0, 64, 0, false, 0, false},
        {"ioctl bad request", -1, EINVAL, 0, 0, 0, 64, 0, false, 0, false},
    };
    for (const auto &c : cases) {
        sg_io_hdr_t header{};
        header.status = c.status;
        header.host_status = c.host;
        header.driver_status = c.driver;
        header.dxfer_len = c.length;
        header.resid = c.resid;
        const SgOutcome outcome = InterpretSgResult(c.rc, c.error, header);
        EXPECT_EQ(outcome.ok, c.ok) << c.name;
        EXPECT_EQ(outcome.transferred, c.transferred) << c.name;
        EXPECT_EQ(outcome.deviceGone, c.gone) << c.name;
    }
}

} // namespace
} // namespace vantor
