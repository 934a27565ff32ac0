// Real USB modules through libusb: counting, opening by index, and the block channel that
// moves control steps, frames and data blocks over the module's bulk pipes.
#pragma once

#include "links/link.h"

#include <memory>
#include <string>

namespace vantor {

// Number of attached devices whose vendor:product pair is listed in VANTOR_USB_IDS (read at
// every call); 0 when none is listed.
int CountLibusbModules();

// Opens module `index` (0-based, in the order CountLibusbModules counts them) and claims its
// interface 0. nullptr when there is no module at that index or it cannot be claimed.
std::unique_ptr<BlockChannel> OpenLibusbModule(int index);

// The port path ("1-1.4") of module `index`, without opening it; empty when there is none.
std::string LibusbModulePortPath(int index);

} // namespace vantor
