// Enrollment: several presses of one finger merged into one template, stored at a chosen page.
#pragma once

namespace pb {

struct OperationContext;

void StartEnroll(OperationContext &context);
void StartConEnroll(OperationContext &context);

} // namespace pb
