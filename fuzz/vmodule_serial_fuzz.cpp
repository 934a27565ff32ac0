// The virtual module's serial line with arbitrary bytes interleaved with well-formed command
// frames, through a real pseudo-terminal. The input is read as steps: a byte below 0x30 makes
// the target send a command frame (instruction and parameters from the next bytes, correct
// address and checksum); any other byte sends the next 1 to 64 input bytes as they are. After
// the input the host does what a real host does before a command (waits for the line to go
// quiet, purges its input, follows the module's speed and address) and asks for the parameter
// table: whatever came before, the module answers it.
#include "exchange.h"
#include "serial_link.h"
#include "temp_files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using vmodule::Clock;

speed_t SpeedOf(int multiple) {
    switch (multiple) {
    case 1: return B9600;
    case 2: return B19200;
    case 4: return B38400;
    case 12: return B115200;
    default: return B57600;
    }
}

class Bench {
  public:
    Bench()
        : module_(16, vmodule::PersistentState{}, sensor_, nullptr), exchange_(module_, faults_),
          path_(fuzzing::TempFolder() + "/serial"), link_(path_, exchange_, false) {
        if (!link_.Open().empty())
            std::abort();
        host_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (host_ < 0)
            std::abort();
        SetSpeed(6);
    }
    ~Bench() { ::close(host_); }

    vmodule::Module &module() { return module_; }

    void SetSpeed(int multiple) {
        termios t{};
        if (::tcgetattr(host_, &t) != 0)
            std::abort();
        ::cfmakeraw(&t);
        t.c_cflag |= CSTOPB | CLOCAL | CREAD;
        ::cfsetspeed(&t, SpeedOf(multiple));
        if (::tcsetattr(host_, TCSANOW, &t) != 0)
            std::abort();
    }

    // Lets the module run once and collects what it sent.
    void Pump() {
        vmodule::Poller poller;
        link_.Arm(poller);
        poller.Add(host_, POLLOUT); // always ready: the wait returns at once
        poller.Wait();
        link_.Handle(poller, Clock::now());
        uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(host_, buffer, sizeof buffer)) > 0;)
            received_.insert(received_.end(), buffer, buffer + n);
    }

    void Send(const std::vector<uint8_t> &bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(host_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            Pump();
        }
        for (int i = 0; i < 3; ++i)
            Pump();
    }

    // Runs the module until nothing has come for a while (bytes in the terminal move to the
    // other side asynchronously, so a quiet line is judged over real time).
    void RunUntilQuiet() {
        auto last = Clock::now();
        size_t seen = received_.size();
        while (Clock::now() - last < std::chrono::milliseconds(5)) {
            Pump();
            if (received_.size() != seen) {
                seen = received_.size();
                last = Clock::now();
            }
        }
    }

    void Purge() {
        ::tcflush(host_, TCIFLUSH);
        received_.clear();
    }

    const std::vector<uint8_t> &received() const { return received_; }

  private:
    vmodule::Sensor sensor_;
    vmodule::Faults faults_;
    vmodule::Module module_;
    vmodule::Exchange exchange_;
    std::string path_;
    vmodule::SerialLink link_;
    int host_ = -1;
    std::vector<uint8_t> received_;
};

std::vector<uint8_t> Command(uint32_t address, const std::vector<uint8_t> &instruction) {
    std::vector<uint8_t> frame;
    vmodule::EncodeFrame(address, vmodule::kCommand, instruction, frame);
    return frame;
}

// True when the bytes hold the answer to "read the parameter table": code 0 and 16 bytes.
bool HoldsParameterAnswer(const std::vector<uint8_t> &bytes) {
    vmodule::FrameScanner scanner;
    scanner.Feed(bytes);
    vmodule::Packet packet;
    vmodule::ParseStatus status;
    while (scanner.Next(packet, status))
        if (status == vmodule::ParseStatus::Ok && packet.id == vmodule::kAnswer &&
            packet.payload.size() == 17 && packet.payload[0] == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bench bench;
    size_t at = 0;
    while (at < size) {
        const uint8_t step = data[at++];
        if (step < 0x30) {
            // A command: the instruction, then step % 8 parameter bytes.
            std::vector<uint8_t> instruction;
            for (size_t n = 1 + step % 8; n > 0 && at < size; --n)
                instruction.push_back(data[at++]);
            if (!instruction.empty())
                bench.Send(Command(bench.module().Address(), instruction));
        } else {
            const size_t n = std::min<size_t>(1 + step % 64, size - at);
            bench.Send({data + at, data + at + n});
            at += n;
        }
    }
    bench.RunUntilQuiet();
    bench.Purge();
    bench.SetSpeed(bench.module().Regs().baud_multiple);
    // Zeros first: they complete any frame the input left open, then count as noise.
    std::vector<uint8_t> ask(vmodule::kMaxFrame, 0);
    const std::vector<uint8_t> command = Command(bench.module().Address(), {0x0F});
    ask.insert(ask.end(), command.begin(), command.end());
    bench.Send(ask);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (!HoldsParameterAnswer(bench.received())) {
        if (Clock::now() > until)
            std::abort();
        bench.Pump();
    }
    return 0;
}
