// vmodule --tell SOCKET LINE...: the control socket's client, for shells and scripts that have
// no other Unix socket client (a station has no Python, no socat).
#pragma once

#include <string>

namespace vmodule {

// Sends one line to the control socket at path and prints the reply line on standard output.
// Returns 0 for an "ok ..." reply, 1 for "error ...", 4 when the socket cannot be reached or
// does not answer within kTellAnswerMs (the message on standard error).
int TellControl(const std::string &path, const std::string &line);

} // namespace vmodule
