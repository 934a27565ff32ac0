/*
 * Turns a failed open into advice for the user. OpenFailureText maps the kept errno to a cause,
 * takes the wording for that cause, link and language from CauseText, has Replace put the port in,
 * and appends the library's own text last. USB and UDisk links share one wording; serial links
 * have their own.
 */
#include "module/open_failure.h"

#include <cerrno>

namespace benchcore {
namespace {

// The rule file the packages install (README "Real modules without root"): it gives the user at the
// seat access to the modules it lists.
constexpr const char *kUdevRule = "70-libvantorapiex2.rules";

// Fills in each %1 of the wording, since a text may name the port twice, as the serial busy text
// does.
std::string Replace(std::string text, const std::string &port) {
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + 1))
        text.replace(at, 2, port);
    return text;
}

std::string CauseText(OpenCause cause, bool serial, bool chinese) {
    switch (cause) {
    case OpenCause::Missing:
        if (serial)
            return chinese ? "%1 不存在：请检查模块的串口适配器是否已插好，以及端口号是否正确。"
                           : "%1 does not exist: check that the module's serial adapter is "
                             "plugged in and that the port number is right.";
        return chinese ? "%1 未连接：请检查连接线和模块编号。"
                       : "%1 is not connected: check the cable and the module number.";
    case OpenCause::PermissionDenied:
        if (serial)
            return chinese ? "没有打开 %1 的权限：请把用户加入 dialout 组（sudo adduser $USER "
                             "dialout），然后重新登录。"
                           : "permission denied on %1: add the user to the group dialout (sudo "
                             "adduser $USER dialout), then log in again.";
        // Starting from a std::string lets + join the pieces; two plain character pointers cannot
        // be added.
        return std::string(chinese ? "没有打开 %1 的权限：udev 规则 "
                                   : "permission denied on %1: the udev rule ") +
               kUdevRule +
               (chinese ? " 让本机登录的用户使用其中列出的模块（请把它复制到 "
                          "/etc/udev/rules.d/，按其注释加入该模块的一行），然后重新插入模块。"
                        : " gives the user at the seat access to the modules it lists (copy it to "
                          "/etc/udev/rules.d/ and add the module's line as its comments show), "
                          "then plug the module in again.");
    case OpenCause::Busy:
        if (serial)
            return chinese ? "%1 正被其他程序占用：请关闭该程序（fuser -v %1 可查出是哪个程序）。"
                           : "%1 is busy: another program holds it; close that program (fuser -v "
                             "%1 names it).";
        return chinese ? "%1 正被其他程序占用：请关闭使用该模块的程序。"
                       : "%1 is busy: another program has it open; close that program.";
    // Leaves the switch for the general sentence below, which offers no advice because the cause
    // is unknown.
    case OpenCause::Other: break;
    }
    return chinese ? "无法打开 %1。" : "cannot open %1.";
}

} // namespace

OpenCause CauseOfSystemError(int systemError) {
    switch (systemError) {
    case ENOENT:
    case ENODEV:
    // Linux gives ENXIO or ENODEV when a device node exists but no device stands behind it, so to
    // the user this is the same as a missing path.
    case ENXIO: return OpenCause::Missing;
    case EACCES:
    case EPERM: return OpenCause::PermissionDenied;
    case EBUSY: return OpenCause::Busy;
    default: return OpenCause::Other;
    }
}

std::string OpenFailureText(const OpenFailure &failure, bool chinese) {
    const bool serial = failure.link == OpenLink::Serial;
    // For example, a serial "/dev/ttyUSB0" with EBUSY in English begins "/dev/ttyUSB0 is busy:
    // another program holds it".
    std::string text =
        Replace(CauseText(CauseOfSystemError(failure.systemError), serial, chinese), failure.port);
    // Added after the replacement, so a %1 in the library's text stays untouched.
    if (!failure.detail.empty())
        text += (chinese ? "（" : " (") + failure.detail + (chinese ? "）" : ")");
    return text;
}

} // namespace benchcore
