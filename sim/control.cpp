/*
 * Serves a line-based text protocol on a Unix socket, through which clients steer the sensor,
 * inject faults and query the module. In each round Arm registers the sockets with the Poller and
 * stores their slots, and Handle then looks up the events under those slots, so Arm has to run
 * first. Received bytes collect in a client's input, Serve cuts them into lines for
 * RunControlCommand, and the replies wait in output until the socket takes them. Commands change
 * Sensor and Faults, while the Module is only read.
 */
#include "control.h"

#include "unix_socket.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace vmodule {

namespace {

// Limits what stays in a client's input after the complete lines are taken out.
constexpr size_t kMaxLine = 256;
constexpr size_t kMaxClients = 8;
// Replies queued for one client at most (about 300 status lines). A client that sends commands
// and does not read its replies is not read from until it has taken them: its own sends then
// block, and the module's memory stays bounded.
constexpr size_t kMaxQueuedReplyBytes = 64 * 1024;

// Accepts text only if all of it is a number of at most max: "12x", "-1", a leading "0x" and
// values too large for 64 bits fail. out may have changed even on failure: "300" with max 255
// stores 300 and returns false.
bool ParseNumber(const std::string &text, uint64_t max, uint64_t &out, int base = 10) {
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string Hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

std::string Status(const Sensor &sensor, const Faults &faults, const Module &module) {
    const Registers &r = module.Regs();
    std::ostringstream out;
    // One line of key=value words. The baud rate is derived from the register, so a multiple of 6
    // shows as 57600.
    out << "ok " << sensor.Describe() << " templates=" << module.TemplateCount()
        << " capacity=" << module.Capacity() << " baud=" << r.baud_multiple * 9600
        << " packet=" << module.PacketSize() << " level=" << r.security_level
        << " address=" << Hex8(module.Address()) << " burns=" << module.BurnCount()
        << " firmware=" << Hex16(module.FirmwareDigest()) << " " << faults.Describe();
    return out.str();
}

const std::pair<const char *, AnswerFault> kAnswerFaults[] = {
    {"noise", AnswerFault::Noise},
    {"checksum", AnswerFault::Checksum},
    {"identifier", AnswerFault::Identifier},
    {"drop", AnswerFault::Drop}};

constexpr uint64_t kMaxArmedCommand = 1000000000;
// Small enough that the casts to int below lose nothing.
constexpr uint64_t kMaxStallPackets = 1000000;
constexpr char kArmUsage[] = "error usage: arm <n >= 1> noise|checksum|identifier|drop|stall "
                             "<packets>|fail <code>|lost|hold";

// "arm <n> <what...>": the fault for the nth command frame from now.
std::string ArmCommand(const std::vector<std::string> &words, Faults &faults) {
    const size_t n = words.size();
    uint64_t nth = 0, value = 0;
    // Counting starts at 1, the next command frame, so 0 is refused.
    if (n < 3 || !ParseNumber(words[1], kMaxArmedCommand, nth) || nth == 0)
        return kArmUsage;
    const std::string &what = words[2];
    ArmedFault fault;
    // Each kind fixes its own word count. "arm 3 fail 7" sets kind Fail and code 7 for the third
    // frame; "arm 3 fail" and "arm 3 fail 999" match no branch here and end in the usage text.
    if (n == 3 && (what == "lost" || what == "hold")) {
        fault.kind = what == "lost" ? ArmedFault::Kind::Lost : ArmedFault::Kind::Hold;
    } else if (n == 4 && what == "stall" && ParseNumber(words[3], kMaxStallPackets, value)) {
        fault.kind = ArmedFault::Kind::Stall;
        fault.count = static_cast<int>(value);
    } else if (n == 4 && what == "fail" && ParseNumber(words[3], 0xFF, value)) {
        fault.kind = ArmedFault::Kind::Fail;
        fault.code = static_cast<uint8_t>(value);
    } else {
        // The answer faults keep the default kind of ArmedFault and set only answer.
        bool found = false;
        for (const auto &[name, answer] : kAnswerFaults) {
            if (n == 3 && what == name) {
                fault.answer = answer;
                found = true;
            }
        }
        if (!found)
            return kArmUsage;
    }
    // Reached only when all words are valid, so a usage error leaves the armed faults as they
    // were.
    faults.Arm(nth, fault);
    std::string reply = "ok arm";
    for (size_t i = 1; i < n; ++i)
        reply += " " + words[i];
    return reply;
}

} // namespace

// Splits the line at white space and takes the first word as the command. Each path returns a
// single line without its newline, starting with "ok" or "error"; Serve adds the newline.
std::string RunControlCommand(const std::string &line, Sensor &sensor, Faults &faults,
                              const Module &module) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return "error empty command";
    const std::string &cmd = words[0];
    const size_t n = words.size();
    uint64_t a = 0, b = 0, c = 0;
    if (cmd == "place") {
        // Arguments are checked before the sensor is touched. The UINT32_MAX limit makes the
        // narrowing casts below exact, and 0 is refused for both numbers.
        if (n < 2 || n > 3 || !ParseNumber(words[1], UINT32_MAX, a) || a == 0 ||
            (n == 3 && (!ParseNumber(words[2], UINT32_MAX, b) || b == 0)))
            return "error usage: place <finger 1..4294967295> [press 1..4294967295]";
        // Without a press number the sensor gets nullopt, not 0.
        sensor.Place(static_cast<uint32_t>(a),
                     n == 3 ? std::optional<uint32_t>(static_cast<uint32_t>(b)) : std::nullopt);
        return "ok placed " + words[1];
    }
    // Here, as for the other commands that test n in this condition, a wrong word count falls
    // through to the "unknown command" reply at the end.
    if (cmd == "lift" && n == 1) {
        sensor.Lift();
        return "ok lifted";
    }
    if (cmd == "auto" && n == 2 && (words[1] == "on" || words[1] == "off")) {
        sensor.SetAuto(words[1] == "on");
        return "ok auto " + words[1];
    }
    if (cmd == "fail") {
        // The instruction is read as hex and the code as decimal: "fail 10 10" means instruction
        // 16 and code 10. The count is 1 when left out.
        if (n < 3 || n > 4 || words[1].size() > 2 || !ParseNumber(words[1], 0xFF, a, 16) ||
            !ParseNumber(words[2], 0xFF, b) ||
            (n == 4 && (!ParseNumber(words[3], 1000000, c) || c == 0)))
            return "error usage: fail <instruction hex 00..FF> <code 0..255> [count >= 1]";
        faults.Fail(static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                    n == 4 ? static_cast<int>(c) : 1);
        return "ok fail " + words[1] + " " + words[2];
    }
    if (cmd == "fault" && n == 2) {
        // An unknown name leaves the loop without a return and reaches the usage reply for "fault"
        // below.
        for (const auto &[name, fault] : kAnswerFaults) {
            if (words[1] == name) {
                faults.SetAnswerFault(fault);
                return "ok fault " + words[1];
            }
        }
    }
    if (cmd == "fault" && n == 3 && words[1] == "stall") {
        if (!ParseNumber(words[2], kMaxStallPackets, a))
            return "error usage: fault stall <packets>";
        faults.Stall(static_cast<int>(a));
        return "ok fault stall " + words[2];
    }
    if (cmd == "fault")
        return "error usage: fault noise|checksum|identifier|drop|stall <n>";
    if (cmd == "arm")
        return ArmCommand(words, faults);
    if (cmd == "disarm" && n == 1) {
        faults.Disarm();
        return "ok disarmed";
    }
    if (cmd == "release" && n == 1)
        return faults.Release() ? "ok released" : "error no command is held";
    if (cmd == "state" && n == 1)
        return "ok " + module.DescribeState();
    if (cmd == "status" && n == 1)
        return Status(sensor, faults, module);
    return "error unknown command: " + cmd;
}

std::string ControlServer::Open() {
    std::string error;
    // The caller gets the text ListenUnix put into error. Arm and Close take a negative listener_
    // as not listening.
    listener_ = ListenUnix(path_, error);
    return error;
}

void ControlServer::Close() {
    for (Client &c : clients_)
        close(c.fd);
    clients_.clear();
    if (listener_ >= 0) {
        close(listener_);
        // Lets a second Close skip this block, so it neither closes the number again nor removes
        // the path.
        listener_ = -1;
        unlink(path_.c_str());
    }
}

void ControlServer::Arm(Poller &poller) {
    listen_slot_ = kNoSlot;
    // With kMaxClients connected the listener is not polled, and new connections wait in its queue
    // until a client leaves.
    if (listener_ >= 0 && clients_.size() < kMaxClients)
        listen_slot_ = poller.Add(listener_, POLLIN);
    for (Client &c : clients_) {
        // With its reply queue full a client is polled only for writing; poll still reports a
        // hang-up or an error.
        short events = c.output.size() < kMaxQueuedReplyBytes ? POLLIN : 0;
        if (!c.output.empty())
            events |= POLLOUT;
        c.slot = poller.Add(c.fd, events);
    }
}

void ControlServer::Handle(const Poller &poller) {
    // i moves on only when the client is kept, because erasing moves the next one into its place.
    for (size_t i = 0; i < clients_.size();) {
        Client &c = clients_[i];
        bool keep = true;
        const short events = poller.Events(c.slot);
        const bool reading = c.output.size() < kMaxQueuedReplyBytes;
        // A hang-up or error is read as well, even with a full queue, because recv then returns 0
        // or an error and the client is dropped.
        if ((reading && (events & POLLIN)) || (events & (POLLHUP | POLLERR))) {
            char buffer[1024];
            ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.input.append(buffer, static_cast<size_t>(n));
                Serve(c);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                keep = false;
            }
        }
        // Tries to send right after Serve instead of waiting for POLLOUT. A partial send removes
        // only the bytes taken; the rest stays queued for later rounds.
        if (keep && !c.output.empty()) {
            ssize_t n = send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                c.output.erase(0, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                keep = false;
        }
        // Serve has already removed the complete lines, so this measures a single unfinished one.
        if (keep && c.input.size() > kMaxLine) {
            // A line this long is no command; say so and hang up.
            send(c.fd, "error line too long\n", 20, MSG_NOSIGNAL | MSG_DONTWAIT);
            keep = false;
        }
        if (keep) {
            ++i;
        } else {
            close(c.fd);
            clients_.erase(clients_.begin() + static_cast<long>(i));
        }
    }
    // Comes after the client loop, because a new client has no slot until the next Arm and must
    // not be looked up in this round.
    if (poller.Events(listen_slot_) & POLLIN) {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            clients_.push_back({fd, {}, {}, kNoSlot});
    }
}

void ControlServer::Serve(Client &client) {
    size_t end;
    // Handles several commands from one read and keeps an unfinished one: "lift\nsta" runs lift
    // and leaves "sta" until the rest arrives.
    while ((end = client.input.find('\n')) != std::string::npos) {
        std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only queues the reply; Handle does the sending.
        client.output += RunControlCommand(line, sensor_, faults_, module_) + "\n";
    }
}

} // namespace vmodule
