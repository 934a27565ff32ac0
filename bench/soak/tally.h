// What a soak run counts. Workers fill one each and hand it to the parent whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace soak {

enum class FaultKind { Fail, Noise, Checksum, Identifier, Drop, Stall, Count };
constexpr const char *kFaultNames[] = {"fail", "noise", "checksum", "identifier", "drop", "stall"};

struct Tally {
    uint64_t operations = 0;
    std::array<uint64_t, size_t(FaultKind::Count)> faults{};
    uint64_t wrong = 0;        // a result that disagrees with what the module must hold
    uint64_t hangs = 0;        // an operation that took longer than the hang limit
    uint64_t lost = 0;         // an acknowledged change that is gone
    uint64_t refused = 0;      // operations that failed under a fault (allowed)
    uint64_t rounds = 0;       // kill -9 mode: module killed and restarted
    uint64_t acknowledged = 0; // kill -9 mode: changes acknowledged before a kill

    void Add(const Tally &other) {
        operations += other.operations;
        for (size_t i = 0; i < faults.size(); ++i)
            faults[i] += other.faults[i];
        wrong += other.wrong;
        hangs += other.hangs;
        lost += other.lost;
        refused += other.refused;
        rounds += other.rounds;
        acknowledged += other.acknowledged;
    }
};

} // namespace soak
