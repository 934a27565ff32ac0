/*
 * Owns one module process and up to two library handles on it. A link is opened on the first
 * handle() call and again after reset(), so callers recover from an error by resetting and asking
 * once more. Faults go through the control socket, apart from both links.
 */
#include "module_bench.h"

#include <stdexcept>

namespace soak {

ModuleBench::ModuleBench(int comNumber, int capacity, const std::string &stateFile)
    : com_(comNumber), capacity_(capacity), state_(stateFile) {
    start();
}

ModuleBench::~ModuleBench() {
    reset(Link::Serial);
    reset(Link::Usb);
}

void ModuleBench::start() {
    VModuleProcess::Config config;
    config.stateFile = state_;
    config.extraArguments = {"--capacity", std::to_string(capacity_)};
    module_ = std::make_unique<VModuleProcess>(config);
    module_->exportTo(com_);
}

// Handles are closed first because they belong to the old process. The old process object is
// destroyed before start(), which would otherwise build and export the new one while it still
// existed.
void ModuleBench::restart() {
    reset(Link::Serial);
    reset(Link::Usb);
    module_->stop(true);
    module_.reset();
    start();
}

DeviceHandle ModuleBench::handle(Link link) {
    DeviceHandle &h = handles_[size_t(link)];
    if (h == nullptr) {
        const int r = link == Link::Serial ? PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, com_, 6, 2, 0)
                                           : PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0);
        // A failed open leaves null in the slot, so the next call tries again.
        if (r != 0)
            h = nullptr;
    }
    return h;
}

void ModuleBench::reset(Link link) {
    DeviceHandle &h = handles_[size_t(link)];
    if (h != nullptr)
        PSCloseDeviceEx(h);
    h = nullptr;
}

void ModuleBench::arm(FaultKind kind, uint8_t instruction, int value) {
    std::string command;
    switch (kind) {
    case FaultKind::Fail: {
        char hex[3];
        // Two digits and the terminator fill the buffer: instruction 0x09 becomes "09".
        std::snprintf(hex, sizeof hex, "%02X", instruction);
        command = "fail " + std::string(hex) + " " + std::to_string(value);
        break;
    }
    case FaultKind::Stall: command = "fault stall " + std::to_string(value); break;
    default: command = std::string("fault ") + kFaultNames[size_t(kind)];
    }
    const std::string reply = control(command);
    if (reply.rfind("ok", 0) != 0)
        throw std::runtime_error("cannot arm a fault: " + command + ": " + reply);
}

bool ModuleBench::faultsClear() {
    const std::string status = control("status");
    // The three fields must stand together in this order with these values; one remaining fault
    // makes the search fail.
    return status.find("fault=none stall=none failures=0") != std::string::npos;
}

std::vector<Template> CaptureTemplates(ModuleBench &bench, int count) {
    std::vector<Template> pool;
    for (int finger = 1; finger <= count; ++finger) {
        bench.control("place " + std::to_string(finger));
        DeviceHandle h = bench.handle(Link::Usb);
        Template t{};
        int length = 0;
        // The order is fixed: take the image, make the template in buffer 1, then upload that
        // buffer. The first failure skips the rest and throws, so a returned pool has exactly
        // count entries.
        if (h == nullptr || PSGetImage(h, kAddress) != 0 || PSGenChar(h, kAddress, 1) != 0 ||
            PSUpChar(h, kAddress, 1, t.data(), &length) != 0 || length != kTemplateBytes)
            throw std::runtime_error("cannot capture the template of finger " +
                                     std::to_string(finger));
        pool.push_back(t);
    }
    bench.control("lift");
    return pool;
}

} // namespace soak
