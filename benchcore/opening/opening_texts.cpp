/*
 * Turns one step of the opening rule into a passing status text by switching on the step's kind,
 * filling in the module name or the port number and baud rate where the text has them.
 */
#include "opening/opening_texts.h"

namespace benchcore {

std::string OpeningStepText(const OpeningStep &step, bool chinese) {
    // The step holds its rate as a multiple of kBaudUnit, so the product is the number shown.
    const std::string baud = std::to_string(step.baudMultiple * kBaudUnit);
    const std::string com = std::to_string(step.number);
    switch (step.kind) {
    case OpeningStep::Kind::CountUsb:
        return chinese ? "正在查找 USB 模块..." : "Looking for USB modules...";
    case OpeningStep::Kind::CountUDisk:
        return chinese ? "正在查找 UDisk 模块..." : "Looking for UDisk modules...";
    case OpeningStep::Kind::OpenModule: {
        const std::string name = ModuleName(step.deviceType, step.number);
        return chinese ? "正在打开 " + name + " ..." : "Opening " + name + "...";
    }
    case OpeningStep::Kind::TryRate:
        return chinese ? "正在尝试 COM" + com + ", " + baud + " 波特..."
                       : "Trying COM" + com + " at " + baud + " baud...";
    case OpeningStep::Kind::RetryRate:
        // A serial retry names the port and rate; another device type is named through ModuleName.
        if (step.deviceType != PS_DEVICE_SERIAL) {
            const std::string name = ModuleName(step.deviceType, step.number);
            return chinese ? "正在再次打开 " + name + " ..." : "Opening " + name + " again...";
        }
        return chinese ? "正在再次尝试 COM" + com + ", " + baud + " 波特..."
                       : "Trying COM" + com + " at " + baud + " baud again...";
    }
    // A kind outside the cases gives an empty text.
    return {};
}

} // namespace benchcore
