// Where a run's record goes: the station's own SQLite file, and for a line a PostgreSQL server
// named by a connection URI. From --results, else $PRINTBENCH_RESULTS, else the default file.
#pragma once

#include <string>

namespace results {

struct ResultsTarget {
    bool off = false;      // "none": nothing is recorded
    std::string localPath; // the station's file: the whole record, and the queue for a server
    std::string serverUri; // postgresql://... ; empty for a station on its own
    bool Server() const { return !serverUri.empty(); }
};

// True for "postgresql://..." and "postgres://...".
bool IsServerUri(const std::string &text);

// The connection string with the password of its user part and of a password= parameter
// replaced by "***", so that it can be shown and logged.
std::string MaskPassword(const std::string &uri);

// $XDG_DATA_HOME/PrintBench/results.sqlite (~/.local/share when the variable is unset or not
// an absolute path); empty when neither it nor $HOME is known.
std::string DefaultResultsFile();

// The target for value (the option's, or the environment variable's when the option is not
// given; empty for neither). False with a reason for a value that names nothing usable.
bool ChooseTarget(const std::string &value, ResultsTarget &target, std::string &error);

} // namespace results
