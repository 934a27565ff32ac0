// bench/soak: mixed operations against virtual modules on serial and USB with random faults,
// or kill -9 rounds against a module with a state file; prints what it counted.
//
//   soak [--operations N] [--workers W] [--fault-rate R] [--seed S] [--verbose]
//   soak --kill-rounds N [--workers W] [--seed S]
//
// Each worker is a process of its own with its own module, so the operations run side by side.
// Exit status 0 when nothing was wrong, hung or lost.
#include "kill_rounds.h"
#include "mixed_run.h"
#include "vmodule_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A killRounds of 0 selects the mixed soak; a positive number selects the kill rounds.
struct Options {
    int operations = 20000, workers = 4, killRounds = 0;
    double faultRate = 0.15;
    uint32_t seed = 20261218;
    bool verbose = false;
};

bool ParseOptions(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        // Options other than --verbose take a value, so one standing last without it is rejected.
        if (value == nullptr)
            return false;
        ++i;
        if (arg == "--operations")
            o.operations = std::atoi(value);
        else if (arg == "--workers")
            o.workers = std::atoi(value);
        else if (arg == "--kill-rounds")
            o.killRounds = std::atoi(value);
        else if (arg == "--fault-rate")
            o.faultRate = std::atof(value);
        else if (arg == "--seed")
            o.seed = uint32_t(std::strtoul(value, nullptr, 10));
        else
            return false;
    }
    // The limit of 16 workers keeps the port numbers given out in RunWorker distinct. Text that is
    // not a number reads as 0, which operations and workers refuse.
    return o.operations > 0 && o.workers > 0 && o.workers <= 16 && o.killRounds >= 0 &&
           o.faultRate >= 0 && o.faultRate <= 1;
}

// The share of `total` that worker `index` of `workers` does.
int ShareOf(int total, int workers, int index) {
    // The first workers take the remainder, one each: 10 over 4 workers gives 3, 3, 2 and 2, so
    // the shares add up to the total.
    return total / workers + (index < total % workers ? 1 : 0);
}

soak::Tally RunWorker(const Options &o, int index) {
    const int com = 1 + index % 16; // each worker is a process: its own VANTOR_COM<n>
    // Gives each worker its own random sequence, repeatable from the same base seed and worker
    // count. The unsigned sum wraps around on overflow.
    const uint32_t seed = o.seed + uint32_t(index) * 7919;
    if (o.killRounds > 0)
        return soak::RunKillRounds({ShareOf(o.killRounds, o.workers, index), seed, com});
    return soak::RunMixed(
        {ShareOf(o.operations, o.workers, index), o.faultRate, seed, com, o.verbose});
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: soak [--operations N] [--workers W] [--fault-rate R] "
                             "[--seed S] [--verbose] | soak --kill-rounds N [--workers W]\n");
        return 2;
    }
    const char *chosen = std::getenv("VMODULE");
    // Set before the forks, so each worker inherits the path. An empty VMODULE counts as unset.
    VModuleProcess::binary = chosen && *chosen ? chosen : VMODULE_PATH;
    // More workers than rounds would leave some with a share of 0; with 3 rounds, 8 workers become
    // 3.
    if (o.killRounds > 0 && o.workers > o.killRounds)
        o.workers = o.killRounds;
    if (o.killRounds == 0 && o.workers > o.operations)
        o.workers = o.operations;

    struct Worker {
        pid_t pid;
        int pipe;
    };
    std::vector<Worker> workers;
    for (int i = 0; i < o.workers; ++i) {
        int fds[2];
        if (::pipe(fds) != 0)
            return 2;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The child leaves through _exit with this status, so it neither goes on with the
            // parent's loop nor flushes stdio buffers copied by the fork.
            int status = 0;
            try {
                const soak::Tally tally = RunWorker(o, i);
                // The tally is plain counters, so its bytes can cross the pipe as they are. It is
                // small enough to fit in the pipe, so a worker can finish before the parent starts
                // reading.
                if (::write(fds[1], &tally, sizeof tally) != ssize_t(sizeof tally))
                    status = 2;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "soak: worker %d: %s\n", i, e.what());
                status = 2;
            }
            ::_exit(status);
        }
        ::close(fds[1]);
        // The parent's write end is closed before the next fork, so no later child holds it open.
        // If this worker dies, the read below then sees end of file and does not wait forever.
        workers.push_back({pid, fds[0]});
    }

    soak::Tally total;
    int broken = 0;
    for (const Worker &w : workers) {
        soak::Tally tally;
        // Blocks until this worker has sent its tally or ended; a worker that died early gives a
        // short read and got is false.
        const bool got = ::read(w.pipe, &tally, sizeof tally) == ssize_t(sizeof tally);
        ::close(w.pipe);
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        // A worker ended by its own alarm counts as a hang and not as a failed worker. It never
        // sent its tally, so the counts it had reached are missing from the totals.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            std::fprintf(stderr, "soak: a worker made no progress for 180 s\n");
            ++total.hangs;
        } else if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++broken;
        }
        if (got)
            total.Add(tally);
    }

    if (o.killRounds > 0) {
        std::printf("kill -9 rounds   %llu (modules %d)\n", (unsigned long long)total.rounds,
                    o.workers);
        std::printf("operations       %llu\n", (unsigned long long)total.operations);
        std::printf("acknowledged     %llu\n", (unsigned long long)total.acknowledged);
    } else {
        std::printf("operations       %llu (serial and USB, modules %d)\n",
                    (unsigned long long)total.operations, o.workers);
        unsigned long long faults = 0;
        std::printf("faults          ");
        for (size_t k = 0; k < total.faults.size(); ++k) {
            std::printf(" %s %llu", soak::kFaultNames[k], (unsigned long long)total.faults[k]);
            faults += total.faults[k];
        }
        std::printf(" (total %llu)\n", faults);
        std::printf("refused         %llu (failed under a fault, as they may)\n",
                    (unsigned long long)total.refused);
    }
    std::printf("wrong            %llu\n", (unsigned long long)total.wrong);
    std::printf("hangs            %llu\n", (unsigned long long)total.hangs);
    std::printf("lost             %llu\n", (unsigned long long)total.lost);
    if (broken > 0)
        std::printf("workers failed   %d\n", broken);
    // Refused operations do not affect the status. A failed worker does, since its share was not
    // fully checked.
    return total.wrong == 0 && total.hangs == 0 && total.lost == 0 && broken == 0 ? 0 : 1;
}
