/*
 * Runs random operations against one module and judges each result by a model of what the module
 * may hold. One() picks the operation and the link, may arm a fault, runs the operation under an
 * alarm and turns its Outcome into counts. The operations update the model as they go: a success
 * fixes a value, a failed change adds a possible one, and a read narrows the set. A failure is
 * excused only while a fault is armed, and that state carries over to later operations until the
 * module reports its faults used up.
 */
#include "mixed_run.h"

#include "library_model.h"
#include "module_bench.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace soak {

namespace {

constexpr int kPages = 40;   // library pages the soak uses (capacity of the module)
constexpr int kPoolSize = 6; // different templates it stores
constexpr auto kHangLimit = std::chrono::seconds(30);
// Longer than kHangLimit on purpose: an operation that returns after 40 s is counted as a hang and
// the run goes on, while one still running after 180 s ends the process.
constexpr unsigned kStuckSeconds = 180;

// What the worker is doing, for the message when an operation never returns.
char g_current[160];

// Runs inside a signal handler, so it writes with write() and not with stdio. Restoring the
// default action and raising SIGALRM again makes the process die by that signal, which is how the
// parent recognises a hang.
void OnStuck(int) {
    static const char kText[] = "soak: no progress for 180 s in ";
    (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
    (void)!::write(STDERR_FILENO, g_current, ::strnlen(g_current, sizeof g_current));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::signal(SIGALRM, SIG_DFL);
    ::raise(SIGALRM);
}

// The outcome of one operation as the checks see it.
enum class Outcome { Done, Refused, Wrong, Lost };

// Holds references to the options and the tally, so both must outlive it. The bench is a member
// built before the constructor body, because capturing the pool needs a running module.
class MixedRun {
  public:
    MixedRun(const MixedOptions &options, Tally &tally)
        : options_(options), tally_(tally), random_(options.seed),
          bench_(options.comNumber, kPages, ""), model_(kPages) {
        pool_ = CaptureTemplates(bench_, kPoolSize);
    }

    void Run() {
        for (int i = 0; i < options_.operations; ++i)
            One();
    }

  private:
    using Clock = std::chrono::steady_clock;

    struct Operation {
        const char *name;
        uint8_t first; // the instruction it sends first (what a "fail" fault hits)
        bool uploads;  // always ends in an upload stream (what a "stall" fault hits)
        Outcome (MixedRun::*run)(DeviceHandle, bool faulted);
    };

    // Gives 0 to n - 1; n must be above zero because it is the divisor.
    int Pick(int n) { return int(random_() % uint32_t(n)); }

    // Runs one operation from choice to recovery. The order matters: the fault is armed before the
    // handle is fetched, so a link that has to be opened again is opened under the fault too.
    void One() {
        // Each row is equally likely, so a repeated row is a weight: store and check come up 2
        // times in 11, the others once.
        static const Operation kOperations[] = {
            {"store", 0x09, false, &MixedRun::Store},
            {"store", 0x09, false, &MixedRun::Store},
            {"check", 0x07, false, &MixedRun::Check},
            {"check", 0x07, false, &MixedRun::Check},
            {"delete", 0x0C, false, &MixedRun::Delete},
            {"count", 0x1D, false, &MixedRun::Count},
            {"index", 0x1F, false, &MixedRun::Index},
            {"note-write", 0x18, false, &MixedRun::NoteWrite},
            {"note-read", 0x19, false, &MixedRun::NoteRead},
            {"image", 0x01, true, &MixedRun::Image},
            {"params", 0x0F, false, &MixedRun::Params},
        };
        const Operation &op = kOperations[Pick(int(std::size(kOperations)))];
        const Link link = Pick(2) ? Link::Serial : Link::Usb;
        bool faulted = pending_;
        // The rate works in thousandths: 0.15 becomes 150, and draws of 0 to 149 arm a fault.
        // Nothing new is armed while an earlier fault is pending, so one fault at a time is in
        // play.
        if (!faulted && random_() % 1000 < uint32_t(options_.faultRate * 1000)) {
            FaultKind kind = FaultKind(Pick(int(FaultKind::Count)));
            // A stall needs an upload stream to hit; on an operation without a certain one it
            // would stay armed, so noise takes its place.
            if (kind == FaultKind::Stall && !op.uploads)
                kind = FaultKind::Noise;
            // A forced failure gets a code from 1 to 32, never 0, which would mean success. Of the
            // other kinds only a stall passes its value on to the module.
            const int value = kind == FaultKind::Fail ? 1 + Pick(32) : Pick(200);
            bench_.arm(kind, op.first, value);
            if (options_.verbose)
                std::fprintf(stderr, "soak: operation %d, %s %d armed\n", int(tally_.operations),
                             kFaultNames[size_t(kind)], value);
            ++tally_.faults[size_t(kind)];
            faulted = true;
        }
        link_ = link;
        DeviceHandle h = bench_.handle(link);
        const auto start = Clock::now();
        // An operation that never returns ends the worker (the parent counts it as a hang).
        std::snprintf(g_current, sizeof g_current, "operation %d, %s on %s%s",
                      int(tally_.operations), op.name, link == Link::Serial ? "serial" : "USB",
                      faulted ? " under a fault" : "");
        ::signal(SIGALRM, OnStuck);
        ::alarm(kStuckSeconds);
        Outcome outcome =
            h == nullptr ? Failed(faulted, "PSOpenDeviceEx", -1) : (this->*op.run)(h, faulted);
        ::alarm(0);
        const auto took = Clock::now() - start;
        ++tally_.operations;
        // Counted on top of the outcome, so a slow operation can be both a hang and a refusal.
        if (took > kHangLimit) {
            ++tally_.hangs;
            std::fprintf(stderr, "soak: %s took %lld s\n", g_current,
                         (long long)std::chrono::duration_cast<std::chrono::seconds>(took).count());
        }
        switch (outcome) {
        case Outcome::Done: break;
        case Outcome::Refused: ++tally_.refused; break;
        case Outcome::Wrong: ++tally_.wrong; break;
        case Outcome::Lost: ++tally_.lost; break;
        }
        if (outcome != Outcome::Done) {
            static const char *const kOutcomes[] = {"done", "refused", "WRONG RESULT",
                                                    "LOST CHANGE"};
            // Refusals are expected under faults and are printed only on request; wrong and lost
            // results are printed regardless.
            if (outcome != Outcome::Refused || options_.verbose)
                std::fprintf(stderr, "soak: operation %d, %s on %s%s: %s%s%s\n",
                             int(tally_.operations), op.name,
                             link == Link::Serial ? "serial" : "USB",
                             faulted ? " under a fault" : "", kOutcomes[int(outcome)],
                             why_.empty() ? "" : ": ", why_.c_str());
            why_.clear();
            // After an error a user opens the device again.
            bench_.reset(link);
        }
        // A fault the operation did not use up stays armed: the next operations run under it.
        pending_ = faulted && !bench_.faultsClear();
    }

    // The result of a call: success, or a refusal that only a fault excuses.
    Outcome Failed(bool faulted, const char *call, int r) {
        why_ = std::string(call) + " returned " + std::to_string(r);
        return faulted ? Outcome::Refused : Outcome::Wrong;
    }

    Outcome Store(DeviceHandle h, bool faulted) {
        const int page = Pick(kPages), value = 1 + Pick(kPoolSize);
        const Template &t = pool_[size_t(value - 1)];
        // A failed download has not touched the library page, so the model stays as it is.
        if (const int r = PSDownChar(h, kAddress, 1, t.data(), kTemplateBytes); r != 0)
            return Failed(faulted, "PSDownChar", r);
        if (const int r = PSStoreChar(h, kAddress, 1, page); r != 0) {
            // The store may have happened before the answer was lost. If the page held template 2
            // and template 5 was being stored, the model now allows both.
            model_.Maybe(page, value);
            return Failed(faulted, "PSStoreChar", r);
        }
        model_.Set(page, value); // both acknowledged, with or without a fault
        if (options_.verbose)
            std::fprintf(stderr, "soak: operation %d, stored template %d at page %d on %s%s\n",
                         int(tally_.operations), value, page,
                         link_ == Link::Serial ? "serial" : "USB", faulted ? " under a fault" : "");
        return Outcome::Done;
    }

    Outcome Check(DeviceHandle h, bool faulted) {
        const int page = Pick(kPages);
        const bool acknowledged = model_.Acknowledged(page);
        const int r = PSLoadChar(h, kAddress, 1, page);
        if (r == 12 && faulted)
            return Failed(faulted, "PSLoadChar", r); // the fault may have forced code 12
        // Built before Observe is called, while the model still has the values that were expected.
        if (r == 12 && !model_.MayBeEmpty(page))
            why_ = "page " + std::to_string(page) + " is empty; may hold " + model_.Describe(page);
        if (r == 12) // an empty page
            return model_.Observe(page, kEmpty) ? Outcome::Done
                   : acknowledged               ? Outcome::Lost
                                                : (faulted ? Outcome::Refused : Outcome::Wrong);
        if (r != 0)
            return Failed(faulted, "PSLoadChar", r);
        Template t{};
        int length = 0;
        if (const int r = PSUpChar(h, kAddress, 1, t.data(), &length); r != 0)
            return Failed(faulted, "PSUpChar", r);
        // Stays -1 when the length is wrong or the bytes match no template in the pool.
        int value = -1;
        for (size_t i = 0; i < pool_.size(); ++i)
            if (length == kTemplateBytes && t == pool_[i])
                value = int(i) + 1;
        if (value > 0 && model_.Observe(page, value))
            return Outcome::Done;
        why_ = "page " + std::to_string(page) + " holds " +
               (value > 0 ? "template " + std::to_string(value) : std::string("other bytes")) +
               ", length " + std::to_string(length) + "; may hold " + model_.Describe(page);
        // A fault is no excuse here: both calls reported success, so the bytes count as what the
        // page holds.
        return acknowledged ? Outcome::Lost : Outcome::Wrong;
    }

    Outcome Delete(DeviceHandle h, bool faulted) {
        // The count is limited so that the range ends inside the library: page 39 allows only 1,
        // page 38 up to 2.
        const int page = Pick(kPages), count = 1 + Pick(std::min(3, kPages - page));
        const int r = PSDelChar(h, kAddress, page, count);
        // After a failure each page of the range may or may not have been emptied, so each one
        // gets the extra value separately.
        for (int p = page; p < page + count; ++p) {
            if (r == 0)
                model_.Set(p, kEmpty);
            else
                model_.Maybe(p, kEmpty);
        }
        return r == 0 ? Outcome::Done : Failed(faulted, "PSDelChar", r);
    }

    Outcome Count(DeviceHandle h, bool faulted) {
        int count = -1;
        if (const int r = PSTemplateNum(h, kAddress, &count); r != 0)
            return Failed(faulted, "PSTemplateNum", r);
        // The count need not be exact while some pages are uncertain; both bounds are inclusive,
        // and they meet once each page is known.
        return count >= model_.LeastUsed() && count <= model_.MostUsed() ? Outcome::Done
                                                                         : Outcome::Wrong;
    }

    Outcome Index(DeviceHandle h, bool faulted) {
        uint8_t table[32];
        if (const int r = PSReadIndexTable(h, kAddress, 0, table); r != 0)
            return Failed(faulted, "PSReadIndexTable", r);
        for (int page = 0; page < 256; ++page) {
            // One bit for each page, lowest bit first: page 10 is bit 2 of byte 1. The 32 bytes
            // cover pages 0 to 255.
            const bool used = table[page / 8] >> (page % 8) & 1;
            // Pages beyond the capacity must be unused. Within it, a set bit is wrong only if the
            // page is surely empty, and a clear bit only if the page cannot be empty; an uncertain
            // page passes either way.
            if (page >= kPages ? used
                               : (used ? model_.SurelyEmpty(page) : !model_.MayBeEmpty(page)))
                return Outcome::Wrong;
        }
        return Outcome::Done;
    }

    Outcome NoteWrite(DeviceHandle h, bool faulted) {
        const int page = Pick(16);
        NotepadPage value;
        for (uint8_t &b : value)
            b = uint8_t(random_());
        if (const int r = PSWriteInfo(h, kAddress, page, value.data()); r != 0) {
            // As with a library page, the old contents stay possible beside the new ones until a
            // read decides.
            model_.MaybeNotepad(page, value);
            return Failed(faulted, "PSWriteInfo", r);
        }
        model_.SetNotepad(page, value);
        return Outcome::Done;
    }

    Outcome NoteRead(DeviceHandle h, bool faulted) {
        const int page = Pick(16);
        NotepadPage value;
        if (const int r = PSReadInfo(h, kAddress, page, value.data()); r != 0)
            return Failed(faulted, "PSReadInfo", r);
        // A match also narrows the page to the value read, which settles an earlier uncertain
        // write.
        return model_.ObserveNotepad(page, value) ? Outcome::Done : Outcome::Wrong;
    }

    Outcome Image(DeviceHandle h, bool faulted) {
        bench_.control("place " + std::to_string(1 + Pick(kPoolSize)));
        // The 16 bytes after the largest image are a guard: they must still be 0xC3 after the
        // upload.
        std::vector<uint8_t> image(73728 + 16, 0xC3);
        int length = -1;
        if (const int r = PSGetImage(h, kAddress); r != 0)
            return Failed(faulted, "PSGetImage", r);
        if (const int r = PSUpImage(h, kAddress, image.data(), &length); r != 0)
            return Failed(faulted, "PSUpImage", r);
        // Serial delivers half the bytes of USB. The guard check below starts at 73728 on both
        // links.
        const int whole = link_ == Link::Serial ? 36864 : 73728; // packed on serial
        // Whole, and nothing written past the image.
        why_ = "length " + std::to_string(length);
        if (length != whole ||
            std::any_of(image.begin() + 73728, image.end(), [](uint8_t b) { return b != 0xC3; }))
            return Outcome::Wrong;
        // Cleared on success because One() clears the text only after other outcomes; left over,
        // it would be printed with a later one.
        why_.clear();
        return Outcome::Done;
    }

    Outcome Params(DeviceHandle h, bool faulted) {
        uint8_t table[16];
        if (const int r = PSReadParTable(h, kAddress, table); r != 0)
            return Failed(faulted, "PSReadParTable", r);
        // The capacity is in bytes 4 and 5, high byte first: 40 pages read as 0x00, 0x28.
        return (table[4] << 8 | table[5]) == kPages ? Outcome::Done : Outcome::Wrong;
    }

    const MixedOptions &options_;
    Tally &tally_;
    std::mt19937 random_;
    ModuleBench bench_;
    LibraryModel model_;
    std::vector<Template> pool_;
    // True while an armed fault has not been used up, so the next operation is judged as faulted
    // too.
    bool pending_ = false;
    // Set by One() before each operation, for those whose checks or messages depend on the link.
    Link link_ = Link::Usb;
    std::string why_; // what a wrong result was
};

} // namespace

Tally RunMixed(const MixedOptions &options) {
    Tally tally;
    MixedRun run(options, tally);
    run.Run();
    return tally;
}

} // namespace soak
