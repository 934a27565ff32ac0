// The emulated device's side of a virtual module's USB or UDisk socket: one type byte, a 4-byte
// little-endian length and the payload each way ('C'/'c' control step, 'W'/'w' bulk write,
// 'R'/'r' bulk read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emulated {

class ModulePeer {
  public:
    ModulePeer() = default;
    ~ModulePeer();
    ModulePeer(const ModulePeer &) = delete;
    ModulePeer &operator=(const ModulePeer &) = delete;

    // Connects to the socket at `path`; false when nothing listens there.
    bool connect(const std::string &path);
    bool connected() const { return fd_ >= 0; }

    // Each returns the module's status byte (0 done) or -1 when the socket failed.
    int control(const uint8_t *block, size_t length);
    int write(const uint8_t *data, size_t length);
    // Up to `length` bytes into *data.
    int read(size_t length, std::vector<uint8_t> *data);

  private:
    int exchange(char type, const uint8_t *payload, size_t length, char answer,
                 std::vector<uint8_t> *data);
    bool sendAll(const uint8_t *bytes, size_t length);
    bool receiveAll(uint8_t *bytes, size_t length);

    int fd_ = -1;
};

} // namespace emulated
