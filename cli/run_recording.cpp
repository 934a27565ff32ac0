/*
 * Carries one run from its checked options to the results store. Begin fixes the target, names and
 * start; the command then fills the record, and Finish adds the outcome and writes it. Finish does
 * nothing unless Begin succeeded. The report is both source and destination: its status and fields
 * feed the record, and the result of the write goes back into it.
 */
#include "run_recording.h"

#include "connection_string.h"
#include "exit_codes.h"
#include "report.h"
#include "results_store.h"
#include "run_id.h"
#include "time_stamps.h"

#include <VantorAPIEx.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace cli {

namespace {

constexpr size_t kMaxNameBytes = 100;
constexpr size_t kHostNameBytes = 256;
constexpr const char *kTargetVariable = "PRINTBENCH_RESULTS";

std::string HostName() {
    // Zero-filled and offered with one byte less, so the name ends in a zero even if gethostname
    // cuts it short.
    char name[kHostNameBytes] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

std::string UserName() {
    // A user id without an entry in the password database is recorded as its number.
    if (const passwd *user = getpwuid(geteuid()))
        return user->pw_name;
    return std::to_string(geteuid());
}

// The numeric fields of a command's report: the figures of its one step.
std::vector<results::Figure> NumericFields(const Report &report) {
    // Fields of other types, such as text, are left out. Whole numbers become doubles, exact up to
    // 2^53.
    std::vector<results::Figure> figures;
    for (const auto &[name, value] : report.fields()) {
        if (const long long *whole = std::get_if<long long>(&value))
            figures.push_back({name, static_cast<double>(*whole)});
        else if (const double *number = std::get_if<double>(&value))
            figures.push_back({name, *number});
    }
    return figures;
}

// --station and --operator texts: at most kMaxNameBytes bytes, no control characters.
bool CheckRecordName(const std::string &option, const std::string &value, std::string &error) {
    // The limit counts bytes, so a name in UTF-8 with accented letters reaches it with fewer than
    // 100 characters.
    if (value.empty() || value.size() > kMaxNameBytes) {
        error = option + " needs a name of 1 to " + std::to_string(kMaxNameBytes) + " bytes";
        return false;
    }
    // Unsigned, because bytes of 0x80 and above in UTF-8 could be negative as plain char and be
    // refused as control characters.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) {
            error = option + " must not contain control characters";
            return false;
        }
    return true;
}

} // namespace

bool RecordsRuns(const CommandDefinition &command) {
    return command.name == "test" || command.name == "evaluate" || command.name == "burn";
}

bool RunRecording::Begin(const ParsedArgs &args, Report &report) {
    std::string error, value;
    // The option wins over the environment variable; with neither, ChooseTarget receives an empty
    // text.
    if (const std::string *target = args.Value("--results"))
        value = *target;
    else if (const char *variable = std::getenv(kTargetVariable))
        value = variable;
    for (const char *option : {"--station", "--operator"})
        if (const std::string *name = args.Value(option);
            name != nullptr && !CheckRecordName(option, *name, error)) {
            report.Fail(kExitUsage, error);
            return false;
        }
    if (!results::ChooseTarget(value, target_, error)) {
        report.Fail(kExitUsage, error);
        return false;
    }
    // Set only after every check has passed, so Finish writes no record for a command refused
    // here.
    begun_ = true;
    // Durations use the steady clock, which a change of the system time does not move; the stamps
    // in the record use the wall clock.
    start_ = std::chrono::steady_clock::now();
    record_.runId = results::NewRunId();
    record_.command = args.command;
    record_.startedAt = results::IsoUtcNow();
    const std::string *station = args.Value("--station");
    const std::string *user = args.Value("--operator");
    // The defaults do not go through CheckRecordName, which covers only names given as options.
    record_.station = station ? *station : HostName();
    record_.operatorName = user ? *user : UserName();
    record_.cliVersion = PS_VERSION;
    record_.libraryVersion = PS_VERSION;
    // Today's fixed station test; a plan file names its own.
    record_.planName = "default";
    return true;
}

void RunRecording::Finish(Report &report) {
    if (!begun_)
        return;
    using namespace std::chrono;
    record_.endedAt = results::IsoUtcNow();
    record_.exitStatus = report.exitStatus();
    record_.message = report.error();
    // The two special exit codes are tested before failed(), which alone could only tell pass from
    // fail.
    record_.verdict = report.exitStatus() == kExitInterrupted    ? results::kVerdictStopped
                      : report.exitStatus() == kExitStateUnknown ? results::kVerdictUnknown
                      : report.failed()                          ? results::kVerdictFail
                                                                 : results::kVerdictPass;
    // A command that added no steps gets one under its own name, timed from Begin in milliseconds:
    // 1.5 s is stored as 1500. Its figures are taken before run_id, recorded and queued join the
    // report, so the queue's length never becomes a figure of the run.
    if (record_.steps.empty())
        record_.steps.push_back(
            {record_.command, report.failed() ? results::kVerdictFail : results::kVerdictPass,
             report.error(), duration<double, std::milli>(steady_clock::now() - start_).count(),
             NumericFields(report)});
    const results::ResultsTarget &target = target_;
    std::string error;
    // Recording switched off is no failure: no warning, and the exit status stays as it was.
    if (target.off)
        return;
    // A run without an id is not written; it goes to the warning at the end like a failed write.
    if (record_.runId.empty()) {
        error = "no random source for the run's id";
    } else {
        results::WriteOutcome outcome;
        if (results::WriteRun(target, record_, outcome, error)) {
            report.Field("run_id", record_.runId);
            // The report shows where the run went, so a server's address is put through
            // MaskPassword first.
            report.Field("recorded", target.Server() ? results::MaskPassword(target.serverUri)
                                                     : target.localPath);
            // Kept locally but not yet on the server still counts as recorded: the user is warned
            // and the exit status does not change.
            if (!outcome.sent) {
                Warn(outcome.serverError + "; the run waits in " + target.localPath + " (" +
                     std::to_string(outcome.waiting) +
                     " queued, sent with the next run or 'results sync')");
                report.Field("queued", static_cast<long long>(outcome.waiting));
            }
            return;
        }
    }
    Warn("the run was not recorded: " + error);
    // A command that already failed keeps its own error and exit code; only a success is turned
    // into kExitFile.
    if (!report.failed())
        report.Fail(kExitFile, "the run was not recorded: " + error);
}

} // namespace cli
