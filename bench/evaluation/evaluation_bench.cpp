// Figures of whole evaluations on the virtual module (its own process):
//   1. a fingers x samples folder (default 100 x 8) over virtual USB: the whole run, its image
//      and comparison phases, the pair counts and the error rates;
//   2. a smaller folder (default 4 x 4) over a 115200-baud serial line paced like a real one
//      (vmodule --realtime): each phase beside the wire time of the frames it sent and received.
//   evaluation_bench [--fingers F] [--samples S] [--serial-fingers F] [--serial-samples S]
//                    [--no-serial]
#include "evaluation/evaluation_run.h"
#include "sample_folder_maker.h"
#include "vmodule_process.h"
#include "wire_time.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

namespace ev = benchcore::evaluation;
using Clock = std::chrono::steady_clock;

constexpr unsigned int kAddress = 0xFFFFFFFF;
// Both runs export their virtual module under this number; the serial open must pass the same one.
constexpr int kCom = 5;
// RunSerial writes this rate as 12, both for the virtual module and for the open call (12 x 9600 =
// 115200). The wire times are computed from this constant, so all three must change together.
constexpr int kSerialBaud = 115200;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Remembers where the trace file stood when the image phase ended.
class PhaseMark : public ev::Observer {
  public:
    explicit PhaseMark(std::string trace) : trace_(std::move(trace)) {}
    // Acts on the last report of the image phase, when done reaches total. What the trace holds at
    // that moment belongs to the images, and what is added later to the comparisons.
    void OnProgress(const ev::Progress &p) override {
        if (p.phase == ev::Phase::Images && p.done == p.total)
            imagesEnd = bench::TraceSize(trace_);
    }
    // Stays 0 if the image phase does not reach its total; the whole trace then falls to the
    // comparison phase.
    uint64_t imagesEnd = 0;

  private:
    std::string trace_;
};

// Writes the presses to disk and scans them back, so the evaluation works from a folder of files.
// On failure the reason is printed here and the caller just returns.
bool MakeFolder(const std::string &folder, int fingers, int samples, ev::SampleFolder &out) {
    std::filesystem::create_directories(folder);
    const Clock::time_point start = Clock::now();
    // The parameter `samples` does not hide the namespace of the same name: before "::" the
    // compiler looks up only names that can qualify, such as namespaces and types, not variables.
    if (!samples::MakeSampleFolder(folder, fingers, samples)) {
        std::fprintf(stderr, "cannot write the sample folder %s\n", folder.c_str());
        return false;
    }
    std::printf("  folder: %d x %d presses written in %.1f s\n", fingers, samples, Seconds(start));
    std::string error;
    if (!ev::ScanSampleFolder(folder, samples, out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// `total` is measured by the caller around the whole Evaluate call, so it can be larger than the
// sum of the two phases.
void PrintResult(const ev::EvaluationResult &r, double total) {
    const ev::ErrorRates rates = r.Rates();
    // The string built for a failure is a temporary that lives until the end of the full
    // expression, so its c_str() stays valid throughout the printf call.
    std::printf("  end: %s\n", r.end == ev::EvaluationResult::End::Finished ? "finished"
                               : r.end == ev::EvaluationResult::End::Stopped
                                   ? "stopped"
                                   : ("failed: " + r.failure).c_str());
    std::printf("  images: %zu, failed to enrol %d; genuine %zu, impostor %zu comparisons\n",
                r.enrolments.size(), r.FailedToEnrol(), r.Scores(ev::PairKind::Genuine).size(),
                r.Scores(ev::PairKind::Impostor).size());
    // Seconds times 1000 over the count gives milliseconds each: 8 s for the default 100 x 8 = 800
    // images is 10 ms an image. A run that ended before any comparison prints 0 for its mean.
    std::printf("  whole run %.2f s: image phase %.2f s (%.1f ms an image), comparison phase "
                "%.2f s (%.2f ms a comparison)\n",
                total, r.imagePhaseSeconds, 1000 * r.imagePhaseSeconds / r.enrolments.size(),
                r.comparisonPhaseSeconds,
                r.comparisons.empty() ? 0.0
                                      : 1000 * r.comparisonPhaseSeconds / r.comparisons.size());
    std::printf("  module times: extraction %.2f ms, comparison %.3f ms (means)\n",
                r.MeanExtractionMs(), r.MeanComparisonMs());
    // Rates are fractions and are printed as percentages: 0.0125 appears as 1.2500 %. Without
    // defined rates the line is left out.
    if (rates.defined)
        std::printf("  EER %.4f %% (threshold %d), FMR100 %.4f %%, FMR1000 %.4f %%, ZeroFMR "
                    "%.4f %%\n",
                    100 * rates.eer, rates.eerThreshold, 100 * rates.fmr100, 100 * rates.fmr1000,
                    100 * rates.zeroFmr);
}

// One phase beside the wire time of its frames, for both directions and each on its own.
void PrintPhase(const char *name, const bench::FrameBytes &bytes, double took) {
    // Both directions are added up as if they never overlapped. At 115200 baud 104727 bytes need
    // about 10 s; a phase of 12 s then gives 1.2, the part above 1 being time not explained by the
    // wire.
    const double wire = bench::WireSeconds(bytes.total(), kSerialBaud);
    std::printf("  %s: took %.2f s; frames %llu bytes, wire time %.2f s (host to module %.2f s, "
                "module to host %.2f s); took / wire = %.3f\n",
                name, took, static_cast<unsigned long long>(bytes.total()), wire,
                bench::WireSeconds(bytes.sent, kSerialBaud),
                bench::WireSeconds(bytes.received, kSerialBaud), took / wire);
}

bool RunUsb(const std::string &work, int fingers, int samples) {
    std::printf("virtual USB, %d fingers x %d samples\n", fingers, samples);
    ev::SampleFolder folder;
    if (!MakeFolder(work + "/usb-samples", fingers, samples, folder))
        return false;
    VModuleProcess module(VModuleProcess::Config{false, true, {}, ""});
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0) != 0) {
        std::fprintf(stderr, "cannot open the virtual USB module\n");
        return false;
    }
    // The plain base observer is enough here, as no trace is split into phases.
    ev::Observer quiet;
    const Clock::time_point start = Clock::now();
    const ev::EvaluationResult result = ev::Evaluate(h, kAddress, folder, quiet);
    // Taken before the device is closed, so closing is not part of the figure; RunSerial does the
    // same.
    const double total = Seconds(start);
    PSCloseDeviceEx(h);
    PrintResult(result, total);
    // Figures are printed for a stopped or failed run too, but only a finished one counts as
    // success.
    return result.end == ev::EvaluationResult::End::Finished;
}

bool RunSerial(const std::string &work, int fingers, int samples) {
    std::printf("serial at %d baud (paced), %d fingers x %d samples\n", kSerialBaud, fingers,
                samples);
    ev::SampleFolder folder;
    if (!MakeFolder(work + "/serial-samples", fingers, samples, folder))
        return false;
    VModuleProcess module(VModuleProcess::Config{true, false, {"--realtime", "--baud", "12"}, ""});
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 12, 2, 0) != 0) {
        std::fprintf(stderr, "cannot open the serial module at %d baud\n", kSerialBaud);
        return false;
    }
    // The byte counts begin at offset 0 of this file, so the variable is set after the device is
    // opened and removed before it is closed, to leave those frames out.
    const std::string trace = work + "/serial.trace";
    ::setenv("VANTOR_TRACE", trace.c_str(), 1);
    PhaseMark mark(trace);
    const Clock::time_point start = Clock::now();
    const ev::EvaluationResult result = ev::Evaluate(h, kAddress, folder, mark);
    const double total = Seconds(start);
    ::unsetenv("VANTOR_TRACE");
    PSCloseDeviceEx(h);
    PrintResult(result, total);
    const uint64_t end = bench::TraceSize(trace);
    // Both ranges share imagesEnd as their border, so no traced line is counted in both phases or
    // left out between them.
    PrintPhase("image phase", bench::TracedFrameBytes(trace, 0, mark.imagesEnd),
               result.imagePhaseSeconds);
    PrintPhase("comparison phase", bench::TracedFrameBytes(trace, mark.imagesEnd, end),
               result.comparisonPhaseSeconds);
    return result.end == ev::EvaluationResult::End::Finished;
}

} // namespace

int main(int argc, char **argv) {
    int fingers = 100, samples = 8, serialFingers = 4, serialSamples = 4;
    bool serial = true;
    for (int i = 1; i < argc; ++i) {
        // Takes the argument after the option and moves `i` past it; false when none follows. atoi
        // turns text that is not a number into 0, which the range check below rejects.
        auto value = [&](int &out) {
            if (i + 1 >= argc)
                return false;
            out = std::atoi(argv[++i]);
            return true;
        };
        // An unknown option matches nothing and leaves `ok` false. "--no-serial" takes no value:
        // the comma expression clears `serial` and yields true.
        bool ok = (!std::strcmp(argv[i], "--fingers") && value(fingers)) ||
                  (!std::strcmp(argv[i], "--samples") && value(samples)) ||
                  (!std::strcmp(argv[i], "--serial-fingers") && value(serialFingers)) ||
                  (!std::strcmp(argv[i], "--serial-samples") && value(serialSamples)) ||
                  (!std::strcmp(argv[i], "--no-serial") && (serial = false, true));
        // Genuine pairs need two samples of a finger and impostor pairs two fingers, hence the
        // lower limits.
        if (!ok || fingers < 2 || samples < 2 || samples > 10 || serialFingers < 2 ||
            serialSamples < 2 || serialSamples > 10) {
            std::fprintf(stderr,
                         "usage: %s [--fingers F] [--samples S(2..10)] [--serial-fingers F] "
                         "[--serial-samples S] [--no-serial]\n",
                         argv[0]);
            return 2;
        }
    }
    // The environment variable overrides the built-in path; set but empty, it counts as not set.
    // The path must be in place before the first VModuleProcess is created.
    const char *chosen = std::getenv("VMODULE");
    VModuleProcess::binary = chosen && *chosen ? chosen : VMODULE_PATH;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char work[] = "/tmp/evaluation-bench-XXXXXX";
    if (::mkdtemp(work) == nullptr)
        return 1;
    // The serial run is skipped when the USB run fails. The work folder is removed in either case.
    bool ok = RunUsb(work, fingers, samples);
    if (ok && serial)
        ok = RunSerial(work, serialFingers, serialSamples);
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
