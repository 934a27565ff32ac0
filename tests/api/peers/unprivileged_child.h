// Runs a library call in a child process as the user nobody (uid and gid 65534, no
// supplementary groups), as a user without the rights of the test's root would: what a
// permission check or an exclusive port refuses to such a user is seen for real.
#pragma once

#include <VantorAPIEx.h>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace peers {

constexpr uid_t kNobody = 65534;

struct ChildOutcome {
    bool ran = false; // the child became nobody and made the call
    int result = 0;
    int systemError = 0; // PSGetLastSystemError() in the child, right after the call
    std::string text;    // PSGetLastErrorText()
};

// What the child sends back through its pipe.
struct ChildRecord {
    int ran, result, systemError;
    char text[512];
};

// Only root can become another user; a test that needs it skips otherwise.
inline bool CanBecomeNobody() {
    return ::geteuid() == 0;
}

inline ChildOutcome CallAsNobody(const std::function<int()> &call) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ChildRecord record{};
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
            ::setresuid(kNobody, kNobody, kNobody) == 0) {
            record.ran = 1;
            record.result = call();
            record.systemError = PSGetLastSystemError();
            std::strncpy(record.text, PSGetLastErrorText(), sizeof record.text - 1);
        }
        const ssize_t written = ::write(pipeEnds[1], &record, sizeof record);
        ::_exit(written == static_cast<ssize_t>(sizeof record) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    ChildOutcome outcome;
    ChildRecord record{};
    size_t got = 0;
    while (pid > 0 && got < sizeof record) {
        const ssize_t n =
            ::read(pipeEnds[0], reinterpret_cast<char *>(&record) + got, sizeof record - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    if (got == sizeof record && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.ran = record.ran != 0;
        outcome.result = record.result;
        outcome.systemError = record.systemError;
        outcome.text = record.text;
    }
    return outcome;
}

} // namespace peers
