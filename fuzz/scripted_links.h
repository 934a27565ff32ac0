// Links that hand out a fixed byte string, for feeding arbitrary input to the receive paths.
// When the bytes run out the link reports itself gone, so a receive ends at once instead of
// waiting out its time limit.
#pragma once

#include "links/link.h"

#include <cstring>

namespace fuzzing {

class ScriptedSerial final : public vantor::SerialPort {
  public:
    ScriptedSerial(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    size_t read(uint8_t *dest, size_t capacity) override {
        const size_t n = size_ - at_ < capacity ? size_ - at_ : capacity;
        std::memcpy(dest, data_ + at_, n);
        at_ += n;
        return n;
    }
    bool write(const uint8_t *, size_t) override { return true; }
    void drain() override {}
    void purgeInput() override {}
    bool clearErrors() override { return at_ < size_; }

  private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

// Each read attempt hands out the next `chunk` bytes (the first two input bytes pick it).
class ScriptedBlocks final : public vantor::BlockChannel {
  public:
    ScriptedBlocks(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    int controlStep(int, uint32_t, int) override { return 0; }
    bool writeOnce(const uint8_t *, size_t) override { return true; }
    bool readOnce(uint8_t *out, size_t length, size_t *received) override {
        if (at_ >= size_)
            return false;
        size_t n = size_ - at_ < length ? size_ - at_ : length;
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        *received = n;
        return true;
    }
    bool alive() const override { return at_ < size_; }

  private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

} // namespace fuzzing
