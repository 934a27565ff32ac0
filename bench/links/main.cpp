// The library's links at wire speed. For 9600, 57600 and 115200 baud, against the virtual
// module process as a real line (--realtime): the wall time of each transfer beside its wire
// time (every frame both ways at 11 bits a byte); the library's CPU time per uploaded image
// beside a plain read() loop over the same bytes, on a paced and an unpaced line; heap
// allocations per call after the first, serial and USB.
//   links_bench [--bauds 9600,57600,115200] [--write docs/performance.md] [--vmodule PATH]
#include "allocations.h"
#include "module_process.h"
#include "plain_read.h"
#include "report.h"

#include <VantorAPIEx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr unsigned kAddress = 0xFFFFFFFF;
constexpr int kCom = 4;
constexpr int kPacket = 128;           // packet-size code 2, the module's default
constexpr int kImageBytes = 36864;     // serial image (4 bits a pixel)
constexpr int kFullImage = 73728;      // USB image
constexpr int kCodeBytes = 65536;      // the code image given to PSBurnCode
constexpr int kCodeStream = 65792;     // what a serial burn streams
constexpr double kBurnWaitSeconds = 5; // the library waits this long for the module to burn
const unsigned char kPassword[4] = {0x71, 0x9E, 0x3C, 0x5A};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time of the calling thread alone: time spent blocked on the line does not count, and neither
// does work done in other threads.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Bytes on the line: a frame is its payload and 11 bytes; a stream is packets of kPacket.
double Frame(int payload) {
    // For example, a one-byte command is a frame of 12 bytes.
    return payload + 11.0;
}
// Rounds the packet count up, since a partly filled last packet still costs its own 11 bytes. The
// serial image of 36864 bytes makes 288 packets, so 36864 + 3168 = 40032 bytes on the line.
double Stream(int length) {
    const int packets = (length + kPacket - 1) / kPacket;
    return length + 11.0 * packets;
}

// One line of the wire-time table. Times are in seconds; fixedWait is time the library spends
// waiting with the line idle, and is added to wire to form the reference.
struct Row {
    int baud;
    std::string call;
    double wall, wire, fixedWait;
    int result;
};

// The command is rebuilt from the arguments so that the report can show how to repeat the run.
struct Options {
    std::vector<int> bauds = {9600, 57600, 115200};
    std::string write;
    std::string vmodule = VMODULE_PATH;
    std::string command;
    std::string load; // the first figure of /proc/loadavg when the run began
};

// Every option takes a value, so an option in last place fails before its name is even looked at.
// False makes main print the usage text.
bool Parse(int argc, char **argv, Options &o) {
    o.command = "links_bench";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        // Must come before the branches below, which advance i past the value.
        o.command += " " + a + " " + argv[i + 1];
        if (a == "--bauds") {
            // A given list replaces the default rates instead of adding to them.
            o.bauds.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                o.bauds.push_back(std::stoi(item));
        } else if (a == "--write") {
            o.write = argv[++i];
        } else if (a == "--vmodule") {
            o.vmodule = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Runs f once and returns its wall time in seconds; what f returns goes to result, so that a
// failed call can be told from a fast one.
template <typename F> double Time(F &&f, int *result) {
    const auto start = Clock::now();
    *result = f();
    return Seconds(Clock::now() - start);
}

// The wire-time table of one baud rate.
void MeasureBaud(const Options &o, int baud, std::vector<Row> &rows) {
    // Both the module and the library take the rate as a multiple of 9600: 57600 becomes 6 and
    // 115200 becomes 12.
    const int multiple = baud / 9600;
    // Each rate gets a fresh module process, which lives until this function returns. The export
    // has to come before the open, because it sets the environment variables that lead to this
    // module's sockets and line.
    bench::ModuleProcess module(o.vmodule, {"--realtime", "--baud", std::to_string(multiple)});
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, multiple, 2, 0) != 0) {
        std::fprintf(stderr, "cannot open the serial module at %d\n", baud);
        return;
    }
    const double bitsPerSecond = baud;
    // Seconds on the line for a number of bytes. A full image upload is 12 + 12 + 40032 = 40056
    // bytes, which takes about 3.82 s at 115200 baud and 45.9 s at 9600.
    auto wire = [&](double bytes) { return bytes * 11 / bitsPerSecond; };
    // Prints a row as soon as it is measured, as well as keeping it for the report, and flushes
    // because the slow rates leave long pauses between rows.
    auto add = [&](const std::string &call, double wall, double bytes, int result,
                   double fixedWait = 0) {
        rows.push_back({baud, call, wall, wire(bytes), fixedWait, result});
        std::printf("%6d  %-28s %8.3f s  wire %8.3f s%s  ratio %.4f  result %d\n", baud,
                    call.c_str(), wall, wire(bytes), fixedWait > 0 ? " +5 s" : "",
                    wall / (wire(bytes) + fixedWait), result);
        std::fflush(stdout);
    };
    int r = 0;
    int count = 0;

    // One password round trip: the best of three (a single frame each way).
    double best = 1e9;
    // Taking the minimum drops runs delayed by the scheduler. The result kept in r is that of the
    // last run.
    for (int i = 0; i < 3; ++i)
        best = std::min(best, Time([&] { return PSVfyPwd(h, kAddress, kPassword); }, &r));
    // The command carries its code and the four password bytes, the answer one byte: 16 + 12 = 28
    // bytes, or about 32 ms at 9600 baud.
    add("PSVfyPwd", best, Frame(5) + Frame(1), r);

    // A template of a captured finger: up, then down again (with the round trip behind it that
    // shows when the module has it all).
    module.control("place 1");
    // The finger has to be down for the capture, and the template has to be generated before
    // PSUpChar can fetch it below.
    PSGetImage(h, kAddress);
    PSGenChar(h, kAddress, 1);
    module.control("lift");
    // Short transfers: the best of three, the run least disturbed by other work on the machine.
    Bytes tpl(2048);
    // PSUpChar fills this in; the download then sends back the same number of bytes, and both wire
    // times are computed from it.
    int length = 0;
    double wall = 1e9;
    for (int i = 0; i < 3; ++i)
        wall =
            std::min(wall, Time([&] { return PSUpChar(h, kAddress, 1, tpl.data(), &length); }, &r));
    add("PSUpChar (" + std::to_string(length) + " B)", wall, Frame(2) + Frame(1) + Stream(length),
        r);
    wall = 1e9;
    for (int i = 0; i < 3; ++i)
        wall = std::min(wall, Time(
                                  [&] {
                                      // The status call follows only a successful download, so a
                                      // failure is reported under the download's own code.
                                      int down = PSDownChar(h, kAddress, 1, tpl.data(), length);
                                      return down != 0 ? down : PSTemplateNum(h, kAddress, &count);
                                  },
                                  &r));
    // The terms are, in order, the download command and its answer, the data packets, then the
    // status command and its three-byte answer.
    add("PSDownChar + PSTemplateNum", wall,
        Frame(2) + Frame(1) + Stream(length) + Frame(1) + Frame(3), r);

    // Sized for the larger USB image, though the serial upload fills only the first kImageBytes.
    // The image transfers run once each, as one alone takes three quarters of a minute at 9600
    // baud.
    Bytes image(kFullImage);
    wall = Time([&] { return PSUpImage(h, kAddress, image.data(), &length); }, &r);
    add("PSUpImage", wall, Frame(1) + Frame(1) + Stream(kImageBytes), r);
    wall = Time(
        [&] {
            // Sends back the image that the upload above left in the buffer.
            int down = PSDownImage(h, kAddress, image.data(), kImageBytes);
            return down != 0 ? down : PSTemplateNum(h, kAddress, &count);
        },
        &r);
    add("PSDownImage + PSTemplateNum", wall,
        Frame(1) + Frame(1) + Stream(kImageBytes) + Frame(1) + Frame(3), r);

    // The pattern repeats every 256 bytes and takes each byte value once per period, because 31 is
    // odd: 7, 38, 69 and so on.
    Bytes code(kCodeBytes);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<unsigned char>(i * 31 + 7);
    // The wire time uses kCodeStream, which is 256 bytes more than the buffer passed in. That
    // makes 514 packets and 71446 bytes; with the three frames it comes to about 6.83 s at 115200
    // baud, and 11.83 s with the burn wait.
    wall = Time([&] { return PSBurnCode(h, kAddress, 0, code.data(), kCodeBytes); }, &r);
    add("PSBurnCode (64 KB)", wall, Frame(2) + Frame(1) + Stream(kCodeStream) + Frame(1), r,
        kBurnWaitSeconds);
    PSCloseDeviceEx(h);
}

// Mean CPU seconds per upload for one kind of line. Both figures stay 0 when the module cannot be
// opened.
struct Cpu {
    std::string line;
    double library, plain;
};

// CPU time of the library's PSUpImage and of the plain loop, at 115200 on one module.
Cpu MeasureCpu(const Options &o, bool paced) {
    // 12 times 9600 is 115200 baud, the same multiple that is passed to the open call below.
    std::vector<std::string> args = {"--baud", "12"};
    if (paced)
        args.push_back("--realtime");
    bench::ModuleProcess module(o.vmodule, args);
    module.exportTo(kCom);
    // What the plain loop has to receive: the answer frame and all data packets, 12 + 40032 =
    // 40044 bytes. The command travels the other way and is not counted.
    const size_t expected = size_t(Frame(1) + Stream(kImageBytes));
    Cpu cpu{paced ? "paced, 115200" : "unpaced", 0, 0};
    // The mean of ten uploads each: one unpaced upload costs well under a millisecond.
    constexpr int kRuns = 10;
    double library = 0, plain = 0;
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 12, 2, 0) != 0)
        return cpu;
    Bytes image(kFullImage);
    for (int i = 0; i < kRuns; ++i) {
        int length = 0;
        // The clock is read right around the call, so opening the device and allocating the buffer
        // stay out of the figure.
        const double start = ThreadCpuSeconds();
        const int r = PSUpImage(h, kAddress, image.data(), &length);
        library += ThreadCpuSeconds() - start;
        if (r != 0)
            std::fprintf(stderr, "PSUpImage returned %d\n", r);
    }
    // The library has to let go of the line before the plain loop opens the same path; two readers
    // on one terminal would each get only part of the bytes.
    PSCloseDeviceEx(h);
    for (int i = 0; i < kRuns; ++i) {
        const double p = bench::PlainReadImageCpu(module.serialPath(), 115200, expected);
        if (p < 0)
            std::fprintf(stderr, "the plain read loop did not get the image\n");
        plain += p;
    }
    library /= kRuns;
    plain /= kRuns;
    cpu.library = library;
    cpu.plain = plain;
    std::printf("cpu %-14s library %.4f s  plain read %.4f s  ratio %.2f\n", cpu.line.c_str(),
                library, plain, library / plain);
    return cpu;
}

// The count covers the second call of a transfer, on the link named here.
struct Allocations {
    std::string link, call;
    size_t count;
};

// Heap allocations of the second of two calls of each transfer, serial and USB.
std::vector<Allocations> MeasureAllocations(const Options &o) {
    std::vector<Allocations> out;
    bench::ModuleProcess module(o.vmodule, {"--baud", "12"});
    module.exportTo(kCom);
    // The finger stays down for the whole function, because the capture is repeated for each link.
    module.control("place 1");
    // Serial runs first, then USB, both against the same module process.
    for (int serial = 1; serial >= 0; --serial) {
        DeviceHandle h = nullptr;
        const int opened = serial ? PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 12, 2, 0)
                                  : PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 12, 2, 0);
        // A link that does not open is left out, so the table simply has no rows for it.
        if (opened != 0)
            continue;
        PSGetImage(h, kAddress);
        PSGenChar(h, kAddress, 1);
        // The buffers are allocated before any counting begins, so they never show up in the
        // figures.
        Bytes image(kFullImage), tpl(2048), code(kCodeBytes);
        int length = 0, tplLength = 0;
        // Provides the template that PSDownChar sends back. Its length has a variable of its own
        // because PSUpImage overwrites length before the calls are through.
        PSUpChar(h, kAddress, 1, tpl.data(), &tplLength);
        const int imageLength = serial ? kImageBytes : kFullImage;
        // The lambdas hold references to the handle and buffers of this pass, so the list must not
        // outlive the loop body.
        const std::vector<std::pair<std::string, std::function<int()>>> calls = {
            {"PSVfyPwd", [&] { return PSVfyPwd(h, kAddress, kPassword); }},
            {"PSUpChar", [&] { return PSUpChar(h, kAddress, 1, tpl.data(), &length); }},
            {"PSDownChar", [&] { return PSDownChar(h, kAddress, 1, tpl.data(), tplLength); }},
            {"PSUpImage", [&] { return PSUpImage(h, kAddress, image.data(), &length); }},
            {"PSDownImage", [&] { return PSDownImage(h, kAddress, image.data(), imageLength); }},
            {"PSBurnCode", [&] { return PSBurnCode(h, kAddress, 0, code.data(), kCodeBytes); }},
        };
        for (const auto &[name, call] : calls) {
            // The first call lets the library make its one-time allocations outside the count.
            call();
            bench::StartCountingAllocations();
            const int r = call();
            // Counting stops before push_back and printf, whose own allocations would otherwise be
            // added. The counter covers the whole process, so allocations in other threads during
            // the call are included.
            const size_t n = bench::StopCountingAllocations();
            out.push_back({serial ? "serial" : "USB", name, n});
            std::printf("allocations %-6s %-12s %zu (result %d)\n", serial ? "serial" : "USB",
                        name.c_str(), n, r);
            std::fflush(stdout);
        }
        PSCloseDeviceEx(h);
    }
    return out;
}

// Builds the section that main prints and WriteSection stores, without the marker lines. The prose
// has figures written into it, such as the 5 s wait, the 288 packets and the targets, so a change
// to the constants or limits has to be repeated in the text.
std::string Markdown(const Options &o, const std::vector<Row> &rows, const std::vector<Cpu> &cpu,
                     const std::vector<Allocations> &allocations) {
    std::ostringstream md;
    char line[512];
    md << "## Serial and USB links\n\n";
    md << "Made with these commands from the top of a checkout (a Release build of its own):\n\n"
       << "```sh\n"
       << "cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_APP=OFF\n"
       << "cmake --build build/release --target links_bench\n"
       << "build/release/bench/links/" << o.command << "\n"
       << "```\n\n"
       << "The benchmark runs the virtual module process with `--realtime` on a pseudo-terminal "
          "(and\nwithout it for the unpaced CPU figure). This run: "
       << std::thread::hardware_concurrency() << " cores, load average " << o.load
       << " at the start (other builds and tests\nran on the machine at the same time).\n\n";
    md << "Wire time: every frame both ways at 11 bits a byte. A download is timed together with "
          "the\nround trip behind it (`PSTemplateNum`), which ends only when the module has "
          "taken every\nbyte. The burn's reference adds the 5 s the library waits for the "
          "module to burn, which\nbegins once the line has delivered the stream. The\npassword "
          "check and the template transfers are "
          "the best of three runs. Target for every\ntransfer: wall time at most 1.02 x the "
          "reference; the password check is a single round trip,\nnot a transfer, and is shown "
          "without one.\n\n";
    md << "| Baud | Call | Result | Wall (s) | Reference (s) | Wall / reference | Target |\n"
       << "|---:|---|---:|---:|---:|---:|---|\n";
    for (const Row &r : rows) {
        const double reference = r.wire + r.fixedWait;
        const double ratio = r.wall / reference;
        // A call that returned an error is never shown as met, however fast it was. With a
        // reference of 3.825 s, the limit of 1.02 allows about 3.90 s.
        std::snprintf(line, sizeof line, "| %d | %s | %d | %.3f | %.3f%s | %.4f | %s |\n", r.baud,
                      r.call.c_str(), r.result, r.wall, reference, r.fixedWait > 0 ? " (+5 s)" : "",
                      ratio,
                      r.call == "PSVfyPwd"             ? "(round trip)"
                      : r.result == 0 && ratio <= 1.02 ? "met"
                                                       : "not met");
        md << line;
    }
    md << "\nCPU time of one image upload (`PSUpImage`, 36,864 bytes in 288 packets) in the "
          "calling thread,\nbeside a plain `read()` loop over the same bytes (the mean of ten "
          "each). Target: at most 2 x.\n\n";
    md << "| Line | Library (ms) | Plain read loop (ms) | Ratio | Target |\n"
       << "|---|---:|---:|---:|---|\n";
    for (const Cpu &c : cpu) {
        const double ratio = c.library / c.plain;
        // The measurements are in seconds and the table in milliseconds, hence the factor of 1000.
        std::snprintf(line, sizeof line, "| %s | %.2f | %.2f | %.2f | %s |\n", c.line.c_str(),
                      c.library * 1000, c.plain * 1000, ratio, ratio <= 2 ? "met" : "not met");
        md << line;
    }
    md << "\nHeap allocations of the second of two calls (115200 baud; the virtual USB socket). "
          "Target: 0.\n\n";
    md << "| Link | Call | Allocations | Target |\n|---|---|---:|---|\n";
    for (const Allocations &a : allocations) {
        std::snprintf(line, sizeof line, "| %s | %s | %zu | %s |\n", a.link.c_str(), a.call.c_str(),
                      a.count, a.count == 0 ? "met" : "not met");
        md << line;
    }
    return md.str();
}

} // namespace

// Measures everything in sequence, so that the runs do not disturb one another, then prints the
// report and stores it if asked. Missed targets and failed calls show only in the output: the exit
// code is 2 for bad arguments, 1 for an unwritable report and otherwise 0.
int main(int argc, char **argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: links_bench [--bauds 9600,57600,115200] [--write FILE] "
                             "[--vmodule PATH]\n");
        return 2;
    }
    // Read before the first measurement, so that the benchmark's own load is not in it. Without
    // the file the figure stays empty.
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        char first[32] = {};
        if (std::fscanf(f, "%31s", first) == 1)
            o.load = first;
        std::fclose(f);
    }
    std::vector<Row> rows;
    for (int baud : o.bauds)
        MeasureBaud(o, baud, rows);
    // The paced line is measured first, and the report keeps that order.
    std::vector<Cpu> cpu = {MeasureCpu(o, true), MeasureCpu(o, false)};
    std::vector<Allocations> allocations = MeasureAllocations(o);
    const std::string md = Markdown(o, rows, cpu, allocations);
    std::printf("\n%s", md.c_str());
    if (!o.write.empty() && !bench::WriteSection(o.write, "<!-- links_bench: begin -->",
                                                 "<!-- links_bench: end -->", md)) {
        std::fprintf(stderr, "cannot write %s\n", o.write.c_str());
        return 1;
    }
    return 0;
}
