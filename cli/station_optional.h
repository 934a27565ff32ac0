// The station test's optional steps, run when the test plan asks for them: a firmware burn of
// the plan's image (checked against its SHA-256 when the plan was read) and a finger matched
// against a reference template with a minimum score.
#pragma once

#include "station_link.h"
#include "station_steps.h"
#include "test_plan.h"

namespace cli {

constexpr const char *kBurnStep = "burn", *kReferenceStep = "reference match";

// Burns the plan's image. A lost answer burns once more on a link opened again (a whole burn
// replaces whatever an interrupted one left); the module cannot report the image it holds, so a
// burn whose answer is lost twice is unknown, and the same command run again burns it anew.
void BurnFirmware(StationLink &link, const TestPlan::Burn &burn, StationSteps &steps);

// Waits for the reference finger, extracts its features into buffer 1, loads the reference
// (a page of the library, or the plan's character file) into buffer 2 and compares them.
void MatchReference(StationLink &link, const TestPlan::ReferenceMatch &reference, double timeout,
                    StationSteps &steps);

} // namespace cli
