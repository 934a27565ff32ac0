#include "station_link.h"

#include "finger_wait.h"
#include "stop_request.h"

namespace cli {

bool LinkFault(int code) {
    // Every library failure of a command with valid arguments comes from the link or the
    // transfer (a USB control step that fails gives -4, a short transfer -2).
    return code != kNotSentStopped && (code < 0 || LinkFailure(code));
}

bool TransferFault(int code, bool serialLink) {
    constexpr int kBulkWriteFailed = 4, kBulkBadLength = 7, kBulkReadFailed = 16;
    return LinkFault(code) || (!serialLink && (code == kBulkWriteFailed || code == kBulkBadLength ||
                                               code == kBulkReadFailed));
}

std::string ResultText(int code) {
    if (code == kNotSentStopped)
        return "stopped";
    return std::string(PSErr2Str(code)) + " (" + std::to_string(code) + ")";
}

bool StationLink::Stopped() const {
    return StopRequested();
}

bool StationLink::Open(Report &report) {
    if (!session_.Open(choice_, report))
        return false;
    Follow();
    return true;
}

bool StationLink::Reopen(std::string &why, bool evenWhenStopped) {
    session_.Close();
    ModuleChoice choice = choice_;
    choice.evenWhenStopped = evenWhenStopped;
    Report report("test");
    if (!session_.Open(choice, report)) {
        why = report.error();
        return false;
    }
    Follow();
    return true;
}

// Later opens go straight to what the module accepted: its address and password first (the
// others stay as the fall-back), and on a serial line its rate.
void StationLink::Follow() {
    if (session_.address() != choice_.address) {
        choice_.otherAddress = choice_.address;
        choice_.address = session_.address();
    }
    if (session_.password() != choice_.password) {
        choice_.otherPassword = choice_.password;
        choice_.password = session_.password();
    }
    if (session_.serial()) {
        if (choice_.baudMultiple != 0 && choice_.baudMultiple != session_.baudMultiple())
            choice_.otherBaudMultiple = choice_.baudMultiple;
        choice_.baudMultiple = session_.baudMultiple();
    }
}

} // namespace cli
