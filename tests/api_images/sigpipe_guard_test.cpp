// SigpipeGuard: a write to a vanished peer reports EPIPE instead of ending the process, and the
// thread's signal state afterwards is as it was.
#include "images/sigpipe_guard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool SigpipeBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool SigpipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Writes to a pipe whose reading end is closed; true when the write failed with EPIPE.
bool WriteToClosedPipe() {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    close(fds[0]);
    char byte = 0;
    bool epipe = write(fds[1], &byte, 1) < 0 && errno == EPIPE;
    close(fds[1]);
    return epipe;
}

// Runs fn in a child with SIGPIPE's default action (ending the process); the child's exit code,
// or 128 + the signal that ended it.
template <typename Fn> int InChild(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        _exit(fn());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(SigpipeGuard, AWriteToAGonePeerFailsWithoutEndingTheProcess) {
    int result = InChild([] {
        {
            vantor::SigpipeGuard guard;
            if (!WriteToClosedPipe())
                return 1;
        }
        if (SigpipeBlocked())
            return 2;
        if (SigpipePending())
            return 3;
        return 0;
    });
    EXPECT_NE(result, 128 + SIGPIPE) << "SIGPIPE ended the process";
    EXPECT_NE(result, 1) << "the write did not fail with EPIPE";
    EXPECT_NE(result, 2) << "SIGPIPE is still blocked";
    EXPECT_NE(result, 3) << "SIGPIPE is left pending";
    EXPECT_EQ(result, 0);
}

TEST(SigpipeGuard, ASigpipeThatWasAlreadyPendingStaysPendingAndBlocked) {
    int result = InChild([] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        raise(SIGPIPE);
        {
            vantor::SigpipeGuard guard;
            WriteToClosedPipe();
        }
        if (!SigpipeBlocked())
            return 1; // would also end the process here, by the pending signal
        if (!SigpipePending())
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0) << (result == 2 ? "the caller's pending SIGPIPE was consumed" : "");
}

} // namespace
