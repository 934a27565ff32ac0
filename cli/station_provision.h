// Provisioning at the end of a station test: packet size, password, address and baud rate, each
// only when asked for. A write whose answer does not say "done" is checked: the parameter
// table is read back, the password and the address are checked by opening the link with the old
// and the new values. Each step ends done, not done or unknown. The order (password before
// address, the rate last) and the open, which also tries the new address and password, let a
// re-run of the same command finish a run that was cut short.
#pragma once

#include "station_link.h"
#include "station_steps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct Provisioning {
    bool packetSize = false, password = false, address = false, baud = false;
    int packetSizeCode = 0, baudMultiple = 0;
    Password newPassword{};
    uint32_t newAddress = 0;
    bool Any() const { return packetSize || password || address || baud; }
    // The step names, in the order they run.
    std::vector<std::string> Steps() const;
    // Lets the open also find a module that already has the new address, password or rate.
    void AddAlternatives(ModuleChoice &choice) const;
};

void Provision(StationLink &link, const Provisioning &p, StationSteps &steps);

} // namespace cli
