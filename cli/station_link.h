// The station test's link to its module. Every module command of the test goes through it, so
// that a stop request is honoured between any two of them; a link that failed (a garbled or
// lost answer, a dropped connection) is opened again with the address, password and rate the
// module has now, and a command that only reads is then run once more.
#pragma once

#include "module_session.h"

#include <VantorAPIEx.h>

#include <string>

namespace cli {

// The result a command gets when it was not sent because a stop was asked for.
constexpr int kNotSentStopped = -1000;

// A link failure: a library failure (nothing or garbage came back, a transfer cut short), or
// the module got a garbled command (1). Worth one more try; after a write, the write may or may
// not have been carried out.
bool LinkFault(int code);

// For a transfer (an image or the information page) on a USB or UDisk link the library reports
// a failed bulk write or read as 4, 7 or 16, codes that would otherwise be module refusals.
bool TransferFault(int code, bool serialLink);

// "<result text> (<code>)", or "stopped" for kNotSentStopped.
std::string ResultText(int code);

class StationLink {
  public:
    explicit StationLink(ModuleChoice choice) : choice_(std::move(choice)) {}

    // Opens the module; on failure fills the report.
    bool Open(Report &report);
    // Closes and opens the link again; false (with the reason) when the module is not found.
    // evenWhenStopped: to put back what the test changed after a stop was asked for.
    bool Reopen(std::string &why, bool evenWhenStopped = false);

    // Runs one module command with the handle and the module's address, unless a stop was
    // asked for (then kNotSentStopped); cleanup commands run regardless.
    template <class Command> int Run(Command command, bool cleanup = false) {
        if (!cleanup && Stopped())
            return kNotSentStopped;
        return command(session_.handle(), session_.address());
    }
    // A command that changes nothing: on a link failure the link is opened again and the
    // command run once more; retry then says what went wrong the first time.
    template <class Command> int Read(Command command, std::string &retry) {
        const int r = Run(command);
        if (!LinkFault(r))
            return r;
        std::string why;
        if (!Reopen(why))
            return r;
        retry = ResultText(r);
        return Run(command);
    }

    bool Stopped() const;
    ModuleSession &session() { return session_; }
    // The choice the next open uses: the module's address, password and rate as they are now,
    // and what they may have become.
    ModuleChoice &choice() { return choice_; }

  private:
    void Follow();

    ModuleChoice choice_;
    ModuleSession session_;
};

} // namespace cli
