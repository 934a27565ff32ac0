// The user's text of a failed open: the cause read from the system error, what to do about it
// for each link kind, in both languages, with the library's own text after it.
#include "module/open_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace benchcore {
namespace {

TEST(OpenFailure, SystemErrorsMapToTheirCause) {
    const std::vector<std::pair<int, OpenCause>> cases = {
        {ENOENT, OpenCause::Missing},
        {ENODEV, OpenCause::Missing},
        {ENXIO, OpenCause::Missing},
        {EACCES, OpenCause::PermissionDenied},
        {EPERM, OpenCause::PermissionDenied},
        {EBUSY, OpenCause::Busy},
        {ENOTTY, OpenCause::Other},
        {EIO, OpenCause::Other},
        {0, OpenCause::Other},
    };
    for (const auto &[systemError, cause] : cases)
        EXPECT_EQ(CauseOfSystemError(systemError), cause) << systemError;
}

struct TextCase {
    const char *name;
    OpenLink link;
    int systemError;
    bool chinese;
    std::vector<std::string> parts; // each must be in the text
    std::vector<std::string> absent;
};

TEST(OpenFailure, TextsSayWhatIsWrongAndWhatToDo) {
    const std::string tty = "/dev/ttyUSB0";
    const std::vector<TextCase> cases = {
        {"serial missing",
         OpenLink::Serial,
         ENOENT,
         false,
         {"/dev/ttyUSB0 does not exist", "plugged in"},
         {"dialout", "busy"}},
        {"serial permission",
         OpenLink::Serial,
         EACCES,
         false,
         {"permission denied on /dev/ttyUSB0", "group dialout", "adduser $USER dialout",
          "log in again"},
         {"udev"}},
        {"serial busy",
         OpenLink::Serial,
         EBUSY,
         false,
         {"/dev/ttyUSB0 is busy", "another program", "fuser -v /dev/ttyUSB0"},
         {"dialout"}},
        {"usb permission",
         OpenLink::Usb,
         EACCES,
         false,
         {"permission denied on /dev/ttyUSB0", "70-libvantorapiex2.rules", "/etc/udev/rules.d/",
          "plug the module in again"},
         {"dialout"}},
        {"udisk permission",
         OpenLink::UDisk,
         EPERM,
         false,
         {"70-libvantorapiex2.rules"},
         {"dialout"}},
        {"usb busy",
         OpenLink::Usb,
         EBUSY,
         false,
         {"is busy", "another program has it open"},
         {"fuser"}},
        {"usb missing", OpenLink::Usb, ENODEV, false, {"is not connected", "cable"}, {"udev"}},
        {"other", OpenLink::Serial, EIO, false, {"cannot open /dev/ttyUSB0"}, {"dialout"}},
        {"serial permission zh",
         OpenLink::Serial,
         EACCES,
         true,
         {"没有打开 /dev/ttyUSB0 的权限", "dialout 组", "重新登录"},
         {"permission"}},
        {"usb permission zh",
         OpenLink::Usb,
         EACCES,
         true,
         {"70-libvantorapiex2.rules", "重新插入模块"},
         {"permission"}},
        {"serial busy zh",
         OpenLink::Serial,
         EBUSY,
         true,
         {"/dev/ttyUSB0 正被其他程序占用", "fuser -v /dev/ttyUSB0"},
         {"busy"}},
        {"serial missing zh", OpenLink::Serial, ENOENT, true, {"/dev/ttyUSB0 不存在"}, {"exist"}},
    };
    for (const TextCase &c : cases) {
        const std::string text = OpenFailureText({c.link, tty, c.systemError, ""}, c.chinese);
        for (const std::string &part : c.parts)
            EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
        for (const std::string &part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(text.find("%1"), std::string::npos) << c.name << ": " << text;
    }
}

TEST(OpenFailure, TheLibrarysTextFollowsInParentheses) {
    const OpenFailure failure{OpenLink::Serial, "COM3", EACCES,
                              "open /dev/ttyUSB2: Permission denied"};
    const std::string english = OpenFailureText(failure, false);
    EXPECT_EQ(english.substr(english.size() - 39), " (open /dev/ttyUSB2: Permission denied)");
    const std::string chinese = OpenFailureText(failure, true);
    EXPECT_NE(chinese.find("（open /dev/ttyUSB2: Permission denied）"), std::string::npos)
        << chinese;
}

} // namespace
} // namespace benchcore
