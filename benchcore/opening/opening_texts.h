// What a bench shows while the opening rule works: one passing status text per step, in
// Chinese or English (UTF-8).
#pragma once

#include "opening/module_opening.h"

#include <string>

namespace benchcore {

// "Looking for USB modules...", "Opening USB_No.0...", "Trying COM3 at 57600 baud..." and the
// like.
std::string OpeningStepText(const OpeningStep &step, bool chinese);

} // namespace benchcore
