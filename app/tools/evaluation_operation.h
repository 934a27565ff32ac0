// The evaluation of a sample folder as a background operation of the main dialog: it runs on the
// selected device through the operation frame (serial reopen rule, controls, one user of a module
// at a time), stops between comparisons on Cancel, and hands its scores to the window through a
// feed that both threads share.
#pragma once

#include "../shell/operation_frame.h"
#include "evaluation/evaluation_run.h"
#include "evaluation/sample_folder.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pb {

struct OperationContext;

// What the worker has produced so far; every field is guarded by `mutex`.
struct EvaluationFeed {
    std::mutex mutex;
    std::vector<int> genuine, impostor;
    benchcore::evaluation::Progress progress;
    bool changed = false; // new scores or progress since the window last looked
    std::optional<benchcore::evaluation::EvaluationResult> result; // set when the run ends
};

// The result text of a run for the main dialog's info area.
OperationResult EvaluationSummary(const benchcore::evaluation::EvaluationResult &result);

// Starts the run on the selected device; false (with the no-device text shown) when no device
// is selected.
bool StartEvaluation(OperationContext &context, benchcore::evaluation::SampleFolder folder,
                     std::shared_ptr<EvaluationFeed> feed);

} // namespace pb
