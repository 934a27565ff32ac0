#include "mixed_run.h"

#include "library_model.h"
#include "module_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace soak {

namespace {

constexpr int kPages = 40;   // library pages the soak uses (capacity of the module)
constexpr int kPoolSize = 6; // different templates it stores
constexpr auto kHangLimit = std::chrono::seconds(30);
constexpr unsigned kStuckSeconds = 180;

// The outcome of one operation as the checks see it.
enum class Outcome { Done, Refused, Wrong, Lost };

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

    int Pick(int n) { return int(random_() % uint32_t(n)); }

    void One() {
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
        if (!faulted && random_() % 1000 < uint32_t(options_.faultRate * 1000)) {
            FaultKind kind = FaultKind(Pick(int(FaultKind::Count)));
            if (kind == FaultKind::Stall && !op.uploads)
                kind = FaultKind::Noise;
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
        ::alarm(kStuckSeconds);
        Outcome outcome = h == nullptr ? (faulted ? Outcome::Refused : Outcome::Wrong)
                                       : (this->*op.run)(h, faulted);
        ::alarm(0);
        const auto took = Clock::now() - start;
        ++tally_.operations;
        if (took > kHangLimit)
            ++tally_.hangs;
        switch (outcome) {
        case Outcome::Done: break;
        case Outcome::Refused: ++tally_.refused; break;
        case Outcome::Wrong: ++tally_.wrong; break;
        case Outcome::Lost: ++tally_.lost; break;
        }
        if (outcome != Outcome::Done) {
            static const char *const kOutcomes[] = {"done", "refused", "WRONG RESULT",
                                                    "LOST CHANGE"};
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
    Outcome Failed(bool faulted) const { return faulted ? Outcome::Refused : Outcome::Wrong; }

    Outcome Store(DeviceHandle h, bool faulted) {
        const int page = Pick(kPages), value = 1 + Pick(kPoolSize);
        const Template &t = pool_[size_t(value - 1)];
        if (PSDownChar(h, kAddress, 1, t.data(), kTemplateBytes) != 0)
            return Failed(faulted);
        if (PSStoreChar(h, kAddress, 1, page) != 0) {
            model_.Maybe(page, value);
            return Failed(faulted);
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
        if (r == 12 && !model_.MayBeEmpty(page))
            why_ = "page " + std::to_string(page) + " is empty; may hold " + model_.Describe(page);
        if (r == 12) // an empty page
            return model_.Observe(page, kEmpty) ? Outcome::Done
                   : acknowledged               ? Outcome::Lost
                                                : (faulted ? Outcome::Refused : Outcome::Wrong);
        if (r != 0)
            return Failed(faulted);
        Template t{};
        int length = 0;
        if (PSUpChar(h, kAddress, 1, t.data(), &length) != 0)
            return Failed(faulted);
        int value = -1;
        for (size_t i = 0; i < pool_.size(); ++i)
            if (length == kTemplateBytes && t == pool_[i])
                value = int(i) + 1;
        if (value > 0 && model_.Observe(page, value))
            return Outcome::Done;
        why_ = "page " + std::to_string(page) + " holds " +
               (value > 0 ? "template " + std::to_string(value) : std::string("other bytes")) +
               ", length " + std::to_string(length) + "; may hold " + model_.Describe(page);
        return acknowledged ? Outcome::Lost : Outcome::Wrong;
    }

    Outcome Delete(DeviceHandle h, bool faulted) {
        const int page = Pick(kPages), count = 1 + Pick(std::min(3, kPages - page));
        const int r = PSDelChar(h, kAddress, page, count);
        for (int p = page; p < page + count; ++p) {
            if (r == 0)
                model_.Set(p, kEmpty);
            else
                model_.Maybe(p, kEmpty);
        }
        return r == 0 ? Outcome::Done : Failed(faulted);
    }

    Outcome Count(DeviceHandle h, bool faulted) {
        int count = -1;
        if (PSTemplateNum(h, kAddress, &count) != 0)
            return Failed(faulted);
        return count >= model_.LeastUsed() && count <= model_.MostUsed() ? Outcome::Done
                                                                         : Outcome::Wrong;
    }

    Outcome Index(DeviceHandle h, bool faulted) {
        uint8_t table[32];
        if (PSReadIndexTable(h, kAddress, 0, table) != 0)
            return Failed(faulted);
        for (int page = 0; page < 256; ++page) {
            const bool used = table[page / 8] >> (page % 8) & 1;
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
        if (PSWriteInfo(h, kAddress, page, value.data()) != 0) {
            model_.MaybeNotepad(page, value);
            return Failed(faulted);
        }
        model_.SetNotepad(page, value);
        return Outcome::Done;
    }

    Outcome NoteRead(DeviceHandle h, bool faulted) {
        const int page = Pick(16);
        NotepadPage value;
        if (PSReadInfo(h, kAddress, page, value.data()) != 0)
            return Failed(faulted);
        return model_.ObserveNotepad(page, value) ? Outcome::Done : Outcome::Wrong;
    }

    Outcome Image(DeviceHandle h, bool faulted) {
        bench_.control("place " + std::to_string(1 + Pick(kPoolSize)));
        std::vector<uint8_t> image(73728 + 16, 0xC3);
        int length = -1;
        if (PSGetImage(h, kAddress) != 0 || PSUpImage(h, kAddress, image.data(), &length) != 0)
            return Failed(faulted);
        const int whole = link_ == Link::Serial ? 36864 : 73728; // packed on serial
        // Whole, and nothing written past the image.
        if (length != whole ||
            std::any_of(image.begin() + 73728, image.end(), [](uint8_t b) { return b != 0xC3; }))
            return Outcome::Wrong;
        return Outcome::Done;
    }

    Outcome Params(DeviceHandle h, bool faulted) {
        uint8_t table[16];
        if (PSReadParTable(h, kAddress, table) != 0)
            return Failed(faulted);
        return (table[4] << 8 | table[5]) == kPages ? Outcome::Done : Outcome::Wrong;
    }

    const MixedOptions &options_;
    Tally &tally_;
    std::mt19937 random_;
    ModuleBench bench_;
    LibraryModel model_;
    std::vector<Template> pool_;
    bool pending_ = false;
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
