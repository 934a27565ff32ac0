// Arbitrary files given to PSDownCharFromFile on a USB handle whose module accepts everything.
// An empty file or one over 2048 bytes is refused before anything is sent; any other file goes
// out as one template-length block: the file's bytes (as many as fit), then zeros.
#include "core/library_state.h"
#include "temp_files.h"

#include <VantorAPIEx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A module that answers every read with an "ok" answer frame and keeps what the host wrote.
class AcceptingModule final : public vantor::BlockChannel {
  public:
    int controlStep(int, uint32_t, int) override { return 0; }
    bool writeOnce(const uint8_t *data, size_t length) override {
        writes.emplace_back(data, data + length);
        return true;
    }
    bool readOnce(uint8_t *out, size_t length, size_t *received) override {
        static const uint8_t kOk[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0x07, 0x00, 0x03, 0x00, 0x00, 0x0A};
        const size_t n = std::min(length, sizeof kOk);
        std::memcpy(out, kOk, n);
        *received = n;
        return true;
    }
    bool alive() const override { return true; }
    std::vector<std::vector<uint8_t>> writes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte picks a file size around the limit, so both sides of it are reached.
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && (data[0] & 1)) {
        const size_t want = 2046 + (data[0] >> 1) % 5;
        for (size_t i = file.size(); i < want; ++i)
            file.push_back(uint8_t(i));
    }
    const std::string path = fuzzing::WriteTempFile("template.dat", file.data(), file.size());
    vantor::Link link;
    link.kind = vantor::LinkKind::Usb;
    auto channel = std::make_unique<AcceptingModule>();
    AcceptingModule *module = channel.get();
    link.block = std::move(channel);
    const int r = PSDownCharFromFile(&link, 0xFFFFFFFF, 1, path.c_str());
    if (file.empty() || file.size() > 2048) {
        if (r == 0 || !module->writes.empty())
            std::abort();
        return 0;
    }
    if (r != 0 || module->writes.size() < 2)
        std::abort();
    const std::vector<uint8_t> &block = module->writes.back();
    const size_t length = size_t(vantor::TemplateLength());
    if (block.size() != length)
        std::abort();
    const size_t copied = std::min(length, file.size());
    if (!std::equal(file.begin(), file.begin() + long(copied), block.begin()) ||
        std::any_of(block.begin() + long(copied), block.end(), [](uint8_t b) { return b != 0; }))
        std::abort();
    return 0;
}
