// The identity of the module under test: given on the command line (--module-id ID), read from
// a label scanner or a person typing it (--module-id -: one line of standard input), or kept on
// the module itself in a notepad page (--id-page N): written there by provisioning, read back by
// every later run.
#pragma once

#include "arguments.h"
#include "report.h"
#include "station_link.h"
#include "station_steps.h"

#include <string>

namespace cli {

// Module ids are 1 to 32 printable ASCII characters (a notepad page holds 32 bytes).
constexpr size_t kMaxModuleIdLength = 32;

struct ModuleIdOptions {
    std::string given; // empty: none given
    int page = -1;     // the notepad page that keeps it, or -1
};

// Reads --module-id (from standard input for "-") and --id-page; a usage error fails the report.
bool ReadModuleIdOptions(const ParsedArgs &args, ModuleIdOptions &options, Report &report);

// True for an id the module can keep: 1 to 32 printable ASCII characters, no blank at either end.
bool ValidModuleId(const std::string &id);

// The "module id" step: the given id, checked against the page when there is one, or the id read
// from the page. Sets id to the module's id (empty when there is none). writeLater is set when
// the page is empty and provisioning may write the given id there.
void IdentifyModule(StationLink &link, const ModuleIdOptions &options, StationSteps &steps,
                    std::string &id, bool &writeLater);

// The provisioning step "write module id": writes the id to its page and reads it back.
void WriteModuleId(StationLink &link, const ModuleIdOptions &options, StationSteps &steps);

constexpr const char *kModuleIdStep = "module id", *kWriteIdStep = "write module id";

} // namespace cli
