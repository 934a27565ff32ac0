// From Cancel to the next command's answer during a paced 9600 image upload: the virtual
// module as a real line (--realtime, 9600 baud, 128-byte packets). Each round starts an upload,
// cancels it at a random point of the stream from another thread and sends a random-number
// command at once; the time from PSCancel to the upload's return and to that answer, beside the
// packet time and the same command's round trip on an idle line, measured in the same run.
// Target: the answer within 2 packet times plus the idle round trip.
//   cancel_bench [--rounds 20] [--vmodule PATH]
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kAddress = 0xFFFFFFFF;
constexpr int kCom = 5;
constexpr int kBaudMultiple = 1; // 9600
constexpr int kBaud = 9600;
constexpr int kPacketCode = 2; // 128 bytes
constexpr int kPacketBytes = 128 + 11;
constexpr double kBitsPerByte = 11; // 8N2 with its start bit
constexpr int kFullImage = 256 * 288;
constexpr int kIdleRounds = 10;
// The cancel lands this far into the stream (after the command's answer), at random.
constexpr int kEarliestCancelMs = 200;
constexpr int kLatestCancelMs = 2000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double> &v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 20;
    std::string vmodule = VMODULE_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--vmodule") == 0)
            vmodule = argv[i + 1];
    }
    VModuleProcess::binary = vmodule;
    VModuleProcess::Config config;
    config.usb = false;
    config.folderPrefix = "cancel-bench";
    config.extraArguments = {"--realtime", "--baud", std::to_string(kBaudMultiple)};
    VModuleProcess module(config);
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, kBaudMultiple, kPacketCode, 0) != 0) {
        std::fprintf(stderr, "cancel_bench: the module does not answer at 9600\n");
        return 1;
    }
    module.control("place 1");
    if (PSGetImage(h, kAddress) != 0) {
        std::fprintf(stderr, "cancel_bench: no image captured\n");
        return 1;
    }

    unsigned char random[4];
    std::vector<double> idle;
    for (int i = 0; i < kIdleRounds; ++i) {
        const auto start = Clock::now();
        if (PSGetRandomData(h, kAddress, random) != 0)
            return 1;
        idle.push_back(Ms(Clock::now() - start));
    }

    std::mt19937 generator(20270103);
    std::uniform_int_distribution<int> when(kEarliestCancelMs, kLatestCancelMs);
    std::vector<double> toReturn, toAnswer;
    std::vector<unsigned char> image(kFullImage);
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        int length = 0;
        std::future<int> upload = std::async(
            std::launch::async, [&] { return PSUpImage(h, kAddress, image.data(), &length); });
        std::this_thread::sleep_for(std::chrono::milliseconds(when(generator)));
        const auto cancel = Clock::now();
        PSCancel(h);
        const int r = upload.get();
        const auto returned = Clock::now();
        const int answer = PSGetRandomData(h, kAddress, random);
        const auto answered = Clock::now();
        if (r != PS_ERR_CANCELED || answer != 0) {
            ++failures;
            continue;
        }
        toReturn.push_back(Ms(returned - cancel));
        toAnswer.push_back(Ms(answered - cancel));
    }
    PSCloseDeviceEx(h);

    const double packet = kPacketBytes * kBitsPerByte * 1000.0 / kBaud;
    const double target = 2 * packet + Median(idle);
    std::printf("Cancel during a paced 9600 image upload (%d rounds, %d failed)\n", rounds,
                failures);
    std::printf("| figure | median (ms) | max (ms) |\n|---|---|---|\n");
    std::printf("| packet time (139 bytes at 9600, 11 bits a byte) | %.1f | |\n", packet);
    std::printf("| idle round trip of the random-number command | %.1f | %.1f |\n", Median(idle),
                Max(idle));
    std::printf("| PSCancel to the upload's return | %.1f | %.1f |\n", Median(toReturn),
                Max(toReturn));
    std::printf("| PSCancel to the next command's answer | %.1f | %.1f |\n", Median(toAnswer),
                Max(toAnswer));
    std::printf("target (2 packet times + idle round trip): %.1f ms; max / target = %.2f\n", target,
                Max(toAnswer) / target);
    return failures == 0 ? 0 : 1;
}
