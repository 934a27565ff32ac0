// Templates between the module's library and PC files: ".mb" template library files (records
// back to back) and ".dat" character files (one record).
#pragma once

namespace pb {

struct OperationContext;

void StartDownFingerDB(OperationContext &context);
void StartUpFingerDB(OperationContext &context);
void UpOneFinger(OperationContext &context);

} // namespace pb
