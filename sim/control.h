// The control socket: a line protocol for tests and demos, one reply line per command line.
#pragma once

#include <string>
#include <vector>

#include "faults.h"
#include "module.h"
#include "poller.h"
#include "sensor.h"

namespace vmodule {

// Carries out one command line and returns its reply ("ok ..." or "error ..."), without the
// line end. Exposed apart from the socket for the unit tests.
std::string RunControlCommand(const std::string &line, Sensor &sensor, Faults &faults,
                              const Module &module);

class ControlServer {
  public:
    ControlServer(std::string path, Sensor &sensor, Faults &faults, const Module &module)
        : path_(std::move(path)), sensor_(sensor), faults_(faults), module_(module) {}
    ~ControlServer() { Close(); }

    std::string Open();
    void Close();
    void Arm(Poller &poller);
    void Handle(const Poller &poller);

  private:
    struct Client {
        int fd;
        std::string input, output;
        size_t slot = kNoSlot;
    };
    void Serve(Client &client);

    std::string path_;
    Sensor &sensor_;
    Faults &faults_;
    const Module &module_;
    int listener_ = -1;
    size_t listen_slot_ = kNoSlot;
    std::vector<Client> clients_;
};

} // namespace vmodule
