// Arbitrary lines on the virtual module's control socket: every line gets exactly one reply
// line that starts with "ok" or "error", and the module keeps answering "status" afterwards.
#include "control.h"

#include <cstdlib>
#include <string>

namespace {

bool IsReply(const std::string &reply) {
    return (reply.rfind("ok", 0) == 0 || reply.rfind("error", 0) == 0) &&
           reply.find('\n') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vmodule::Sensor sensor;
    vmodule::Faults faults;
    vmodule::PersistentState state;
    vmodule::Module module(16, state, sensor, nullptr);
    // One command per line, as the socket splits them.
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        if (!IsReply(vmodule::RunControlCommand(line, sensor, faults, module)))
            std::abort();
        start = end + 1;
    }
    if (vmodule::RunControlCommand("status", sensor, faults, module).rfind("ok ", 0) != 0)
        std::abort();
    return 0;
}
