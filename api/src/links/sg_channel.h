// Real UDisk modules through SCSI generic pass-through: counting, opening by index, and the
// block channel that moves frames and data blocks as vendor-specific SCSI commands.
#pragma once

#include "links/link.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor {

// Number of /dev/sg* nodes whose INQUIRY vendor is listed in VANTOR_UDISK_VENDORS (read at
// every call); 0 when none is listed.
int CountSgModules();

// Opens module `index` (0-based, in /dev/sg number order) and holds it exclusively.
// nullptr when there is no module at that index or another handle holds it.
std::unique_ptr<BlockChannel> OpenSgModule(int index);

// Records in the thread's last error why UDisk module `index` is not there: a /dev/sg node
// this user may not open (EACCES: the module may be behind it, and cannot be asked), else
// ENODEV.
void NoteSgModuleMissing(int index);

// The USB port path ("1-1.4") of module `index`, from sysfs; empty when not known.
std::string SgModulePortPath(int index);

// The same over the nodes prefix0 .. prefix255 and an explicit vendor list.
int CountSgModulesIn(const std::string &prefix, const std::vector<std::string> &vendors);
std::unique_ptr<BlockChannel> OpenSgModuleIn(const std::string &prefix,
                                             const std::vector<std::string> &vendors, int index);

} // namespace vantor
