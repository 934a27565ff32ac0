/*
 * Moves runs between RunRecord and the tables runs, steps and step_figures. InsertRun writes the
 * run's row first and its steps and figures only when that row was new. QueryRuns goes the other
 * way with up to three queries under the same filter, and joins their rows in memory through a map
 * from run id to index. Columns are matched by place, not by name, so the column lists and the
 * code that reads the rows must change together.
 */
#include "run_table.h"

#include "number_text.h"

#include <map>

namespace results {

namespace {

// The filter's conditions; a NULL parameter takes every value. $1..$8 as FilterParameters.
constexpr const char *kFilterCondition =
    " WHERE (CAST($1 AS TEXT) IS NULL OR r.run_id = $1)"
    " AND (CAST($2 AS TEXT) IS NULL OR r.module_id = $2)"
    " AND (CAST($3 AS TEXT) IS NULL OR r.station = $3)"
    " AND (CAST($4 AS TEXT) IS NULL OR r.product = $4 OR (r.product = '' AND r.plan_name = $4))"
    " AND (CAST($5 AS TEXT) IS NULL OR r.plan_name = $5)"
    " AND (CAST($6 AS TEXT) IS NULL OR r.verdict = $6)"
    " AND (CAST($7 AS TEXT) IS NULL OR r.command = $7)"
    " AND (CAST($8 AS TEXT) IS NULL OR r.started_at >= $8)"
    " AND (CAST($9 AS TEXT) IS NULL OR r.started_at < $9)";

// RunFromRow reads these 17 columns by place; both lists must keep its order, which is why the
// short one selects '' instead of dropping a column.
constexpr const char *kRunColumns =
    "r.run_id, r.command, r.module_id, r.station, r.operator, r.started_at, r.ended_at,"
    " r.verdict, r.exit_status, r.message, r.cli_version, r.library_version,"
    " r.firmware_version, r.product, r.plan_name, r.plan_hash, r.plan_text";
// The same columns with the long texts left empty.
constexpr const char *kReportColumns =
    "r.run_id, r.command, r.module_id, r.station, r.operator, r.started_at, r.ended_at,"
    " r.verdict, r.exit_status, '', r.cli_version, r.library_version,"
    " r.firmware_version, r.product, r.plan_name, r.plan_hash, ''";

// The place in this list is the parameter's number in kFilterCondition: runId is $1, before is $9.
// An optional that is not set travels as NULL and so switches its condition off.
std::vector<SqlValue> FilterParameters(const RunFilter &f) {
    return {f.runId,   f.moduleId, f.station, f.product, f.plan,
            f.verdict, f.command,  f.from,    f.before};
}

// A NULL or a column past the end of the row reads as an empty text.
std::string Text(const SqlRow &row, size_t column) {
    return column < row.size() ? row[column].value_or("") : "";
}

// Values arrive as texts; the result starts at 0 for a text from which no number is read.
double Number(const SqlRow &row, size_t column) {
    double value = 0;
    ReadNumber(Text(row, column), value);
    return value;
}

// The counter c runs on through both loops, with exit_status taken between them as the ninth
// column.
RunRecord RunFromRow(const SqlRow &row) {
    RunRecord run;
    size_t c = 0;
    for (std::string *field : {&run.runId, &run.command, &run.moduleId, &run.station,
                               &run.operatorName, &run.startedAt, &run.endedAt, &run.verdict})
        *field = Text(row, c++);
    run.exitStatus = static_cast<int>(Number(row, c++));
    for (std::string *field :
         {&run.message, &run.cliVersion, &run.libraryVersion, &run.firmwareVersion, &run.product,
          &run.planName, &run.planHash, &run.planText})
        *field = Text(row, c++);
    return run;
}

} // namespace

// The steps need the run's row to exist, since their run_id refers to it, and the figures need
// their step's row; hence the order of the inserts. After false, part of the run may be written,
// and the caller has to roll back.
bool InsertRun(SqlConnection &db, const RunRecord &run, bool &inserted, std::string &error) {
    long long changes = 0;
    if (!db.Run("INSERT INTO runs (run_id, command, module_id, station, operator, started_at,"
                " ended_at, verdict, exit_status, message, cli_version, library_version,"
                " firmware_version, product, plan_name, plan_hash, plan_text)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16,"
                " $17) ON CONFLICT (run_id) DO NOTHING",
                {run.runId, run.command, run.moduleId, run.station, run.operatorName, run.startedAt,
                 run.endedAt, run.verdict, std::to_string(run.exitStatus), run.message,
                 run.cliVersion, run.libraryVersion, run.firmwareVersion, run.product, run.planName,
                 run.planHash, run.planText},
                nullptr, &changes, error))
        return false;
    // ON CONFLICT DO NOTHING succeeds without touching a row, so zero changes means the id was
    // already there.
    inserted = changes > 0;
    if (!inserted)
        return true;
    // The index in the vector is stored as the position; QueryRuns relies on this to find a
    // figure's step again.
    for (size_t position = 0; position < run.steps.size(); ++position) {
        const StepRecord &step = run.steps[position];
        if (!db.Run("INSERT INTO steps (run_id, position, name, state, detail, duration_ms)"
                    " VALUES ($1, $2, $3, $4, $5, $6)",
                    {run.runId, std::to_string(position), step.name, step.state, step.detail,
                     ExactNumber(step.durationMs)},
                    error))
            return false;
        // The ordinal keeps the figures' order and lets two figures of one step share a name, as
        // the key does not include the name.
        for (size_t ordinal = 0; ordinal < step.figures.size(); ++ordinal)
            if (!db.Run("INSERT INTO step_figures (run_id, position, ordinal, name, value)"
                        " VALUES ($1, $2, $3, $4, $5)",
                        {run.runId, std::to_string(position), std::to_string(ordinal),
                         step.figures[ordinal].name, ExactNumber(step.figures[ordinal].value)},
                        error))
                return false;
    }
    return true;
}

// Clears runs first and fills it as rows arrive, so after false it may hold runs without all their
// steps or figures.
bool QueryRuns(SqlConnection &db, const RunFilter &filter, std::vector<RunRecord> &runs,
               std::string &error, RunDetail detail) {
    const bool whole = detail == RunDetail::Whole;
    runs.clear();
    // Holds indexes rather than pointers, because runs may move its elements as it grows.
    std::map<std::string, size_t> byId;
    const std::vector<SqlValue> parameters = FilterParameters(filter);
    const std::string runQuery = std::string("SELECT ") + (whole ? kRunColumns : kReportColumns) +
                                 " FROM runs r" + kFilterCondition +
                                 " ORDER BY r.started_at, r.run_id";
    const auto addRun = [&](const SqlRow &row) {
        runs.push_back(RunFromRow(row));
        byId[runs.back().runId] = runs.size() - 1;
    };
    if (!db.Run(runQuery, parameters, addRun, nullptr, error))
        return false;
    if (runs.empty())
        return true;
    // Repeats the filter through the join, so the runs table must again be called r. The condition
    // can be extended with a further AND because each OR in it stands in parentheses. In the short
    // form '' and 0 keep detail and duration at the places addStep reads.
    const std::string stepQuery =
        std::string(whole ? "SELECT s.run_id, s.name, s.state, s.detail, s.duration_ms"
                          : "SELECT s.run_id, s.name, s.state, '', 0") +
        " FROM steps s JOIN runs r ON r.run_id = s.run_id" + kFilterCondition +
        (whole ? "" : " AND s.state = 'FAIL'") + " ORDER BY s.run_id, s.position";
    const auto addStep = [&](const SqlRow &row) {
        auto it = byId.find(Text(row, 0));
        // The queries are separate statements, so a step may belong to a run that the first one
        // did not return; it is passed over.
        if (it != byId.end())
            runs[it->second].steps.push_back(
                {Text(row, 1), Text(row, 2), Text(row, 3), Number(row, 4), {}});
    };
    if (!db.Run(stepQuery, parameters, addStep, nullptr, error))
        return false;
    // With only failed steps loaded, positions no longer match indexes: if step 1 alone failed, it
    // sits at index 0. Figures could not be placed by position.
    if (!whole)
        return true;
    // Whole runs hold every step, so a step's position is its index.
    const std::string figureQuery =
        std::string("SELECT f.run_id, f.position, f.name, f.value"
                    " FROM step_figures f JOIN runs r ON r.run_id = f.run_id") +
        kFilterCondition + " ORDER BY f.run_id, f.position, f.ordinal";
    const auto addFigure = [&](const SqlRow &row) {
        auto it = byId.find(Text(row, 0));
        const auto position = static_cast<size_t>(Number(row, 1));
        // The bounds check passes over a figure whose step was not loaded.
        if (it != byId.end() && position < runs[it->second].steps.size())
            runs[it->second].steps[position].figures.push_back({Text(row, 2), Number(row, 3)});
    };
    return db.Run(figureQuery, parameters, addFigure, nullptr, error);
}

} // namespace results
