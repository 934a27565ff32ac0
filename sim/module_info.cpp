// The information page and the parameter table: the module's settings as the host reads them.
#include <cstring>

#include "module.h"
#include "module_answers.h"

namespace vmodule {

using namespace answers;

namespace {

constexpr uint8_t kStatusRegister = 0;
constexpr uint8_t kSensorType = 0;
// Texts of the information page, each in an 8-byte field (unused bytes are zero).
constexpr char kProductModel[] = "VM256288";
constexpr char kSoftwareVersion[] = "VM 1.00";
constexpr char kSensorName[] = "SYNTH288";

} // namespace

std::vector<uint8_t> ParameterTable(uint32_t capacity, uint32_t address, const Registers &regs) {
    std::vector<uint8_t> t;
    Put16(t, kStatusRegister);
    Put16(t, kSensorType);
    Put16(t, capacity);
    Put16(t, static_cast<uint32_t>(regs.security_level));
    Put32(t, address);
    Put16(t, static_cast<uint32_t>(regs.packet_code));
    Put16(t, static_cast<uint32_t>(regs.baud_multiple));
    return t;
}

std::vector<uint8_t> InformationPage(uint32_t capacity, uint32_t address, const Registers &regs) {
    std::vector<uint8_t> page = ParameterTable(capacity, address, regs);
    page.resize(512, 0);
    std::memcpy(page.data() + 28, kProductModel, std::strlen(kProductModel));
    std::memcpy(page.data() + 36, kSoftwareVersion, std::strlen(kSoftwareVersion));
    std::memcpy(page.data() + 52, kSensorName, std::strlen(kSensorName));
    return page;
}

} // namespace vmodule
