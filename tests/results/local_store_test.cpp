// The station's SQLite file: runs go in whole and come back as written, a run written twice is
// kept once, the schema is brought up to date, and a writer killed at any moment loses no run
// it finished and leaves no part of one.
#include "results_store.h"
#include "run_table.h"
#include "schema.h"
#include "sqlite_connection.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kStepsPerRun = 6, kFiguresPerStep = 3;

class LocalStore : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/results-store-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        target_.localPath = folder_ + "/station/results.sqlite";
    }
    void TearDown() override { fs::remove_all(folder_); }

    static results::RunRecord Run(const std::string &id) {
        results::RunRecord run;
        run.runId = id;
        run.command = "test";
        run.station = "st-1";
        run.moduleId = "M-" + id;
        run.startedAt = "2027-01-03T08:00:00.000Z";
        run.endedAt = "2027-01-03T08:00:01.500Z";
        run.verdict = "PASS";
        run.planName = "default";
        run.planText = "line one\nline 'two' with \"quotes\"; DROP TABLE runs; --";
        for (int s = 0; s < kStepsPerRun; ++s) {
            results::StepRecord step{
                "step " + std::to_string(s), "PASS", "détail ✓", 0.125 * s, {}};
            for (int f = 0; f < kFiguresPerStep; ++f)
                step.figures.push_back({"figure", f + 0.1});
            run.steps.push_back(step);
        }
        return run;
    }

    std::vector<results::RunRecord> All() {
        std::string error;
        auto db = results::OpenLocal(target_.localPath, error);
        EXPECT_TRUE(db) << error;
        std::vector<results::RunRecord> runs;
        EXPECT_TRUE(db && results::QueryRuns(*db, {}, runs, error)) << error;
        return runs;
    }

    std::string folder_;
    results::ResultsTarget target_;
};

TEST_F(LocalStore, ARunComesBackAsWrittenAndOnceWhenWrittenTwice) {
    results::WriteOutcome outcome;
    std::string error;
    const results::RunRecord run = Run("a1");
    ASSERT_TRUE(results::WriteRun(target_, run, outcome, error)) << error;
    EXPECT_TRUE(outcome.recorded);
    ASSERT_TRUE(results::WriteRun(target_, run, outcome, error)) << error;
    const auto runs = All();
    ASSERT_EQ(runs.size(), 1u);
    const results::RunRecord &back = runs[0];
    EXPECT_EQ(back.planText, run.planText);
    EXPECT_EQ(back.moduleId, run.moduleId);
    EXPECT_EQ(back.endedAt, run.endedAt);
    ASSERT_EQ(back.steps.size(), run.steps.size());
    EXPECT_EQ(back.steps[3].detail, "détail ✓");
    EXPECT_DOUBLE_EQ(back.steps[3].durationMs, 0.375);
    ASSERT_EQ(back.steps[5].figures.size(), 3u);
    EXPECT_DOUBLE_EQ(back.steps[5].figures[2].value, 2.1);
}

TEST_F(LocalStore, FiltersTakeOnlyMatchingRunsAndInputIsNeverSql) {
    std::string error;
    results::WriteOutcome outcome;
    for (const char *id : {"x1", "x2", "x3"}) {
        results::RunRecord run = Run(id);
        run.station = std::string(id) == "x2" ? "st' OR '1'='1" : "st-1";
        ASSERT_TRUE(results::WriteRun(target_, run, outcome, error)) << error;
    }
    auto db = results::OpenLocal(target_.localPath, error);
    ASSERT_TRUE(db) << error;
    std::vector<results::RunRecord> runs;
    results::RunFilter filter;
    filter.station = "st' OR '1'='1";
    ASSERT_TRUE(results::QueryRuns(*db, filter, runs, error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].runId, "x2");
    filter = {};
    filter.moduleId = "M-x3";
    filter.from = "2027-01-03T00:00:00.000Z";
    filter.before = "2027-01-04T00:00:00.000Z";
    ASSERT_TRUE(results::QueryRuns(*db, filter, runs, error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    filter.before = "2027-01-03T08:00:00.000Z"; // before is exclusive
    ASSERT_TRUE(results::QueryRuns(*db, filter, runs, error)) << error;
    EXPECT_TRUE(runs.empty());
}

TEST_F(LocalStore, AnOldFileIsMigratedAndANewerOneRefused) {
    std::string error;
    fs::create_directories(fs::path(target_.localPath).parent_path());
    {
        auto db = results::SqliteConnection::Open(target_.localPath, error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(results::MigrateSchema(*db, error)) << error;
        // Back to version 1, as a station file of the first release.
        ASSERT_TRUE(db->Run("DROP INDEX runs_by_module", {}, error)) << error;
        ASSERT_TRUE(db->Run("DROP INDEX runs_by_station", {}, error)) << error;
        ASSERT_TRUE(db->Run("DELETE FROM schema_version WHERE version > 1", {}, error)) << error;
    }
    results::WriteOutcome outcome;
    ASSERT_TRUE(results::WriteRun(target_, Run("m1"), outcome, error)) << error;
    {
        auto db = results::SqliteConnection::Open(target_.localPath, error);
        std::vector<std::string> versions;
        ASSERT_TRUE(db->Run(
            "SELECT version FROM schema_version ORDER BY version", {},
            [&](const results::SqlRow &row) { versions.push_back(*row[0]); }, nullptr, error));
        EXPECT_EQ(versions, (std::vector<std::string>{"1", "2"}));
        ASSERT_TRUE(db->Run("INSERT INTO schema_version VALUES ($1, 'later')",
                            {std::to_string(results::NewestSchemaVersion() + 1)}, error));
    }
    EXPECT_FALSE(results::WriteRun(target_, Run("m2"), outcome, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_NE(error.find("schema version 3"), std::string::npos) << error;
}

// Two fixtures of one station finish runs at the same moments, starting on a file that does
// not exist yet: each writer waits for the other's transaction (and for the other's switch of
// the new file to its write-ahead log) instead of failing, and every run of both is there once.
TEST_F(LocalStore, TwoWritersOfOneFileLoseNothing) {
    constexpr int kWriters = 2, kRunsEach = 40;
    int gate[2]; // the writers start together when the parent closes its end
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char unused;
            if (read(gate[0], &unused, 1) != 0)
                _exit(2);
            for (int n = 0; n < kRunsEach; ++n) {
                results::WriteOutcome outcome;
                std::string error;
                if (!results::WriteRun(target_,
                                       Run("w" + std::to_string(w) + "-" + std::to_string(n)),
                                       outcome, error)) {
                    std::fprintf(stderr, "writer %d, run %d: %s\n", w, n, error.c_str());
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto runs = All();
    std::set<std::string> ids;
    for (const auto &run : runs)
        ids.insert(run.runId);
    EXPECT_EQ(runs.size(), static_cast<size_t>(kWriters * kRunsEach));
    EXPECT_EQ(ids.size(), runs.size());
}

// A child writes runs one after the other and tells the parent each id it finished; the parent
// kills it with SIGKILL at a random moment. Every finished run is there, whole; no other run
// is there in part.
TEST_F(LocalStore, AWriterKilledAtAnyMomentLosesNoFinishedRunAndLeavesNoPart) {
    constexpr int kRounds = 12;
    constexpr int kMaxLifeMs = 150;
    std::mt19937 random(20270103);
    std::set<std::string> finished;
    int counter = 0;
    for (int round = 0; round < kRounds; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const int first = counter;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            for (int n = first;; ++n) {
                results::WriteOutcome outcome;
                std::string error;
                const std::string id = "k" + std::to_string(n);
                if (!results::WriteRun(target_, Run(id), outcome, error))
                    _exit(2);
                const std::string line = id + "\n";
                if (write(pipeEnds[1], line.data(), line.size()) < 0)
                    _exit(3);
            }
        }
        close(pipeEnds[1]);
        usleep(static_cast<useconds_t>(1000 * (random() % kMaxLifeMs)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        close(pipeEnds[0]);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            finished.insert(text.substr(start, end - start));
            ++counter;
        }
        ++counter; // the id the child may have been writing when it was killed
    }
    std::string error;
    auto db = results::SqliteConnection::Open(target_.localPath, error);
    ASSERT_TRUE(db) << error;
    std::string check;
    ASSERT_TRUE(db->Run(
        "PRAGMA integrity_check", {},
        [&](const results::SqlRow &row) { check = row[0].value_or(""); }, nullptr, error));
    EXPECT_EQ(check, "ok");
    const auto runs = All();
    std::set<std::string> present;
    for (const auto &run : runs) {
        present.insert(run.runId);
        ASSERT_EQ(run.steps.size(), static_cast<size_t>(kStepsPerRun)) << run.runId;
        for (const auto &step : run.steps)
            ASSERT_EQ(step.figures.size(), static_cast<size_t>(kFiguresPerStep)) << run.runId;
    }
    for (const std::string &id : finished)
        EXPECT_TRUE(present.count(id)) << "finished run " << id << " was lost";
    // At most the one run per round whose commit the kill followed before it was reported.
    EXPECT_LE(present.size(), finished.size() + kRounds);
    EXPECT_GT(finished.size(), 0u);
}

} // namespace
