// Why a serial open fails, as PSGetLastSystemError and PSGetLastErrorText keep it: a port that
// does not exist, one this user may not open, one another process holds (by lock or by the
// exclusive flag), a path that is no serial port, and a line that goes away after the open.
#include "peers/pty_peer.h"
#include "peers/unprivileged_child.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kCom = 7;
constexpr int kBaudMultiple = 6; // 57600
constexpr unsigned kAddress = 0xFFFFFFFF;

int OpenCom(DeviceHandle *handle) {
    return PSOpenDeviceEx(handle, PS_DEVICE_SERIAL, kCom, kBaudMultiple, 2, 0);
}

// COM n opened in a child process as the user nobody: it must fail with systemError and
// exactly this text.
void ExpectRefusedToNobody(int systemError, const std::string &text) {
    const peers::ChildOutcome child = peers::CallAsNobody([] {
        DeviceHandle h = nullptr;
        return OpenCom(&h);
    });
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.result, PS_ERR_SEND);
    EXPECT_EQ(child.systemError, systemError);
    EXPECT_EQ(child.text, text);
}

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class OpenCauses : public ::testing::Test {
  protected:
    void TearDown() override { unsetenv(("VANTOR_COM" + std::to_string(kCom)).c_str()); }
    void pointComAt(const std::string &path) {
        setenv(("VANTOR_COM" + std::to_string(kCom)).c_str(), path.c_str(), 1);
    }
};

TEST_F(OpenCauses, AMissingPortIsNoSuchFile) {
    const std::string path = ::testing::TempDir() + "no-such-port";
    pointComAt(path);
    DeviceHandle h = nullptr;
    EXPECT_EQ(OpenCom(&h), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), ENOENT);
    EXPECT_EQ(std::string(PSGetLastErrorText()), "open " + path + ": No such file or directory");
}

TEST_F(OpenCauses, AFileThatIsNoSerialPortIsSaidSo) {
    const std::string path = ::testing::TempDir() + "plain-file";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    pointComAt(path);
    DeviceHandle h = nullptr;
    EXPECT_NE(OpenCom(&h), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), ENOTTY);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "not a serial port")) << PSGetLastErrorText();
    ::unlink(path.c_str());
}

TEST_F(OpenCauses, APortNumberOutOfRangeIsAnInvalidArgument) {
    DeviceHandle h = nullptr;
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 17, kBaudMultiple, 2, 0), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), EINVAL);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "COM17")) << PSGetLastErrorText();
}

// The port's node belongs to root with mode 0600, as a serial port outside the user's group.
TEST_F(OpenCauses, APortThisUserMayNotOpenIsPermissionDenied) {
    if (!peers::CanBecomeNobody())
        GTEST_SKIP() << "needs root to run the open as the user nobody";
    peers::PtyPeer peer(kCom);
    ASSERT_EQ(::chmod(peer.slavePath().c_str(), 0600), 0);
    ExpectRefusedToNobody(EACCES, "open " + peer.slavePath() + ": Permission denied");
}

// Another process holds the port the way this library does: with an exclusive lock.
TEST_F(OpenCauses, APortLockedByAnotherProcessIsBusy) {
    peers::PtyPeer peer(kCom);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY);
        const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (::write(ready[1], &locked, 1) != 1)
            ::_exit(1);
        char any;
        (void)!::read(release[0], &any, 1);
        ::_exit(0);
    }
    char locked = 'n';
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    DeviceHandle h = nullptr;
    EXPECT_EQ(OpenCom(&h), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), EBUSY);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "lock " + peer.slavePath())) << PSGetLastErrorText();
    EXPECT_EQ(::write(release[1], "x", 1), 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    // Once the other process has let go, the port opens, and the cause is cleared.
    ASSERT_EQ(OpenCom(&h), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), 0);
    EXPECT_STREQ(PSGetLastErrorText(), "");
    PSCloseDeviceEx(h);
}

// A terminal program that set the exclusive flag (TIOCEXCL) keeps every other user's open out.
TEST_F(OpenCauses, APortHeldExclusivelyIsBusyForAnotherUser) {
    if (!peers::CanBecomeNobody())
        GTEST_SKIP() << "needs root to run the open as the user nobody";
    peers::PtyPeer peer(kCom);
    ASSERT_EQ(::chmod(peer.slavePath().c_str(), 0666), 0);
    const int holder = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    ExpectRefusedToNobody(EBUSY, "open " + peer.slavePath() + ": Device or resource busy");
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
}

// The far end goes away after the open (an adapter unplugged): the next command fails, and
// the cause says what happened to which port.
TEST_F(OpenCauses, ALineThatHangsUpLaterIsKept) {
    peers::PtyPeer peer(kCom);
    DeviceHandle h = nullptr;
    ASSERT_EQ(OpenCom(&h), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), 0);
    peer.hangUp();
    EXPECT_NE(PSGetImage(h, kAddress), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), EIO);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), peer.slavePath())) << PSGetLastErrorText();
    PSCloseDeviceEx(h);
}

// Each thread has its own cause: a failure on one does not show on another.
TEST_F(OpenCauses, TheCauseIsPerThread) {
    pointComAt(::testing::TempDir() + "no-such-port");
    DeviceHandle h = nullptr;
    ASSERT_NE(OpenCom(&h), PS_OK);
    int otherThreads = -1;
    std::thread([&otherThreads] { otherThreads = PSGetLastSystemError(); }).join();
    EXPECT_EQ(otherThreads, 0);
    EXPECT_EQ(PSGetLastSystemError(), ENOENT);
}

} // namespace
