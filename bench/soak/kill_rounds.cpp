/*
 * Kills a module process at a random moment while stores and deletes run against it, starts it
 * again on the same state file and compares each page with the values it may hold. The model and
 * the template pool live across the rounds, so a page written early is read again after each later
 * kill. In a round, changes run until one fails or the limit is reached, then the killer thread is
 * joined, the module restarted and the pages read back.
 */
#include "kill_rounds.h"

#include "library_model.h"
#include "module_bench.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace soak {

namespace {

constexpr int kPages = 24, kPoolSize = 4;
constexpr int kMostChangesPerRound = 400;

// What the page holds now, read over USB: a template number, kEmpty, or -1 when unreadable.
int ReadPage(ModuleBench &bench, const std::vector<Template> &pool, int page) {
    DeviceHandle h = bench.handle(Link::Usb);
    if (h == nullptr)
        return -1;
    // Code 12 is reported as an empty page; other nonzero codes make the page unreadable.
    const int r = PSLoadChar(h, kAddress, 1, page);
    if (r == 12)
        return kEmpty;
    Template t{};
    int length = 0;
    if (r != 0 || PSUpChar(h, kAddress, 1, t.data(), &length) != 0 || length != kTemplateBytes)
        return -1;
    // The result is the pool index plus one because 0 means empty: a match with pool[2] gives 3.
    for (size_t i = 0; i < pool.size(); ++i)
        if (t == pool[i])
            return int(i) + 1;
    return -1;
}

} // namespace

Tally RunKillRounds(const KillOptions &options) {
    Tally tally;
    std::mt19937 random(options.seed);
    char folder[] = "/tmp/vantor-soak-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        throw std::runtime_error("no temporary folder");
    const std::string state = std::string(folder) + "/module.state";
    {
        ModuleBench bench(options.comNumber, kPages, state);
        const std::vector<Template> pool = CaptureTemplates(bench, kPoolSize);
        LibraryModel model(kPages);
        for (int round = 0; round < options.rounds; ++round) {
            const pid_t pid = bench.process().pid();
            const auto delay = std::chrono::microseconds(2000 + random() % 60000);
            std::thread killer([pid, delay] {
                std::this_thread::sleep_for(delay);
                ::kill(pid, SIGKILL);
            });
            for (int change = 0; change < kMostChangesPerRound; ++change) {
                const Link link = random() % 2 ? Link::Serial : Link::Usb;
                DeviceHandle h = bench.handle(link);
                const int page = int(random() % kPages);
                const bool store = random() % 5 != 0;
                const int value = store ? 1 + int(random() % kPoolSize) : kEmpty;
                // Stays -1 when no handle could be opened, which ends the round's changes just as
                // a failed call does.
                int r = -1;
                if (h != nullptr) {
                    // A delete needs no download, so r becomes 0 and the second step runs. The
                    // pool is indexed only for a store, where value is at least 1.
                    r = store ? PSDownChar(h, kAddress, 1, pool[size_t(value - 1)].data(),
                                           kTemplateBytes)
                              : 0;
                    if (r == 0)
                        r = store ? PSStoreChar(h, kAddress, 1, page)
                                  : PSDelChar(h, kAddress, page, 1);
                    ++tally.operations;
                }
                if (r == 0) {
                    model.Set(page, value);
                    ++tally.acknowledged;
                    continue;
                }
                model.Maybe(page, value); // cut off by the kill: either way is right
                break;
            }
            // The kill has to be sent before the restart. If the changes ran out first, this waits
            // for it.
            killer.join();
            bench.restart();
            ++tally.rounds;
            for (int page = 0; page < kPages; ++page) {
                const int seen = ReadPage(bench, pool, page);
                if (seen >= 0 && model.Observe(page, seen))
                    continue;
                std::fprintf(stderr, "soak: round %d: page %d %s after the restart\n", round, page,
                             seen < 0 ? "cannot be read" : "does not hold what was acknowledged");
                if (model.Acknowledged(page))
                    ++tally.lost;
                else
                    ++tally.wrong;
                // Without this the same mismatch would be counted again in later rounds.
                if (seen >= 0)
                    model.Set(page, seen); // go on from what the module holds
            }
        }
    }
    // The inner block has ended, so the bench is destroyed before the folder with its state file
    // goes.
    std::filesystem::remove_all(folder);
    return tally;
}

} // namespace soak
