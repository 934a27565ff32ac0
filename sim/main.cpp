// vmodule: a virtual fingerprint module on a pseudo-terminal and virtual USB/UDisk sockets.
// Exit codes: 0 stopped by SIGTERM/SIGINT, 2 bad command line, 3 state file cannot be loaded
// or written, 4 a link or the image folder cannot be set up (or the sample folder written).
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control.h"
#include "control_client.h"
#include "options.h"
#include "sample_folder.h"
#include "serial_link.h"
#include "socket_link.h"
#include "state_store.h"

using namespace vmodule;

namespace {

constexpr int kExitUsage = 2, kExitState = 3, kExitSetup = 4;

// True for the middle of a temporary name: "<pid>-<16 hex digits>", or the "<pid>" of older
// modules.
bool TemporaryMiddle(const std::string &middle) {
    const size_t dash = middle.find('-');
    // Without a dash, find gives npos and substr returns the whole text, so both name forms pass
    // through here.
    const std::string pid = middle.substr(0, dash);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (dash == std::string::npos)
        return true;
    const std::string bits = middle.substr(dash + 1);
    return bits.size() == 16 && bits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Removes temporary files that a killed module left beside its state file
// ("<name>.<pid>-<random>.tmp").
void RemoveStaleTemporaries(const std::string &path) {
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash so that a file name can be appended directly. Without a
    // slash in the path, "." serves only for opendir and names are used as they are.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The 5 stands for the dot after the base name plus ".tmp", so a longer name has a middle
        // of at least one character. For base "state", "state.12.tmp" has 12 characters, more than
        // 10, and its middle is the 2 characters from position 6.
        if (name.size() <= base.size() + 5 || name.compare(0, base.size() + 1, base + ".") != 0 ||
            !name.ends_with(".tmp"))
            continue;
        // The strict test of the middle spares other files such as "state.old.tmp".
        if (TemporaryMiddle(name.substr(base.size() + 1, name.size() - base.size() - 5)))
            unlink((slash == std::string::npos ? name : folder + name).c_str());
    }
    closedir(dir);
}

bool PrepareState(const Options &o, PersistentState &state, StateStore *store) {
    state = o.factory;
    if (!store)
        return true;
    RemoveStaleTemporaries(o.state);
    const std::string error = store->Open(state);
    if (!error.empty()) {
        std::fprintf(stderr, "vmodule: state file: %s\n", error.c_str());
        return false;
    }
    return true;
}

// --write-samples: the folder (made with its parents) gets the presses; one line says what.
int WriteSamples(const Options &o) {
    std::error_code ec;
    std::filesystem::create_directories(o.sampleFolder, ec);
    if (ec || !fingers::WriteSampleFolder(o.sampleFolder, o.sampleFingers, o.samplesPerFinger)) {
        std::fprintf(stderr, "vmodule: cannot write the sample images into %s%s%s\n",
                     o.sampleFolder.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
        return kExitSetup;
    }
    std::printf("%d fingers x %d samples written to %s\n", o.sampleFingers, o.samplesPerFinger,
                o.sampleFolder.c_str());
    return 0;
}

int SignalDescriptor() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked signals no longer end the process but wait to be read from the descriptor, so main
    // can leave its loop and run the destructors.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // Writing to a peer that has closed then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

} // namespace

int main(int argc, char **argv) {
    std::string message;
    int exit_code = 0;
    std::optional<Options> options = ParseOptions(argc, argv, message, exit_code);
    if (!options) {
        std::fputs(message.c_str(), exit_code == 0 ? stdout : stderr);
        return exit_code;
    }
    const Options &o = *options;
    if (!o.sampleFolder.empty())
        return WriteSamples(o);
    if (!o.tellSocket.empty())
        return TellControl(o.tellSocket, o.tellLine);

    PersistentState state;
    std::unique_ptr<StateStore> store;
    if (!o.state.empty())
        store = std::make_unique<StateStore>(o.state, o.capacity);
    if (!PrepareState(o, state, store.get()))
        return kExitState;

    Sensor sensor;
    if (!o.images.empty()) {
        std::string error = sensor.LoadImages(o.images);
        if (!error.empty()) {
            std::fprintf(stderr, "vmodule: %s\n", error.c_str());
            return kExitSetup;
        }
    }
    Persist persist;
    if (store) {
        persist = [&store](const StateChange &change,
                           const std::function<PersistentState()> &whole) {
            std::string error;
            const bool written = store->Record(change, whole, error);
            if (!written)
                std::fprintf(stderr, "vmodule: flash write failed: %s\n", error.c_str());
            return written;
        };
    }
    Module module(o.capacity, state, sensor, persist);
    module.SetTemplateLength(o.template_length);
    module.SetImageNoise(o.image_noise_percent);
    Faults faults;
    Exchange exchange(module, faults);

    const int signals = SignalDescriptor();
    std::unique_ptr<SerialLink> serial;
    std::unique_ptr<SocketLink> usb, udisk;
    std::unique_ptr<ControlServer> control;
    std::string error;
    if (!o.serial.empty()) {
        serial = std::make_unique<SerialLink>(o.serial, exchange, o.realtime);
        error = serial->Open();
    }
    if (error.empty() && !o.usb.empty()) {
        usb = std::make_unique<SocketLink>(o.usb, LinkKind::Usb, exchange);
        error = usb->Open();
    }
    if (error.empty() && !o.udisk.empty()) {
        udisk = std::make_unique<SocketLink>(o.udisk, LinkKind::UDisk, exchange);
        error = udisk->Open();
    }
    if (error.empty() && !o.control.empty()) {
        control = std::make_unique<ControlServer>(o.control, sensor, faults, module);
        error = control->Open();
    }
    if (!error.empty() || signals < 0) {
        std::fprintf(stderr, "vmodule: %s\n", error.empty() ? "signalfd failed" : error.c_str());
        return kExitSetup;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    Poller poller;
    for (;;) {
        poller.Clear();
        const size_t signal_slot = poller.Add(signals, POLLIN);
        if (serial)
            serial->Arm(poller);
        if (usb)
            usb->Arm(poller);
        if (udisk)
            udisk->Arm(poller);
        if (control)
            control->Arm(poller);
        poller.Wait();
        if (poller.Events(signal_slot) & POLLIN)
            break;
        const auto now = Clock::now();
        if (serial)
            serial->Handle(poller, now);
        if (usb)
            usb->Handle(poller, now);
        if (udisk)
            udisk->Handle(poller, now);
        if (control)
            control->Handle(poller);
    }
    // A clean stop leaves the state file as one snapshot, without a journal.
    if (store && !store->Compacted()) {
        const std::string error = store->Compact(module.State());
        if (!error.empty())
            std::fprintf(stderr, "vmodule: state file: %s\n", error.c_str());
    }
    // Destructors close the links and remove the symbolic link and the sockets.
    return 0;
}
