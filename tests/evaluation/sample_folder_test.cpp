// Reading a sample folder: names, duplicates, missing samples, the samples-per-finger limit.
#include "evaluation/comparison_plan.h"
#include "evaluation/sample_folder.h"

#include <gtest/gtest.h>

#include <set>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace benchcore::evaluation;
namespace fs = std::filesystem;

// Gives each test a new temporary folder and removes it with its contents afterwards, so a scan
// sees only what that test put there.
class SampleFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/eval-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }
    // The file holds a single byte and no BMP image, so a scan that accepts it has gone by the
    // name alone.
    void Touch(const std::string &name) { std::ofstream(folder + "/" + name) << "x"; }
    std::string folder;
};

std::vector<std::string> Names(const SampleFolder &f) {
    std::vector<std::string> names;
    for (const Sample &s : f.samples)
        names.push_back(s.name);
    return names;
}

// The last digit of a name is the sample index and the digits before it, at least five, are the
// finger: "000012" is sample 2 of finger 1. "12345" is too short, "00000a" is no number, and the
// upper-case ".BMP" is not taken.
TEST_F(SampleFolderTest, TakesSampleNamesOnly) {
    for (const char *name : {"000000.bmp", "000001.bmp", "0000011.bmp", "000011.bmp", "000012.bmp",
                             "12345.bmp", "00000a.bmp", "000020.BMP", "notes.txt", "000030.bmp.x"})
        Touch(name);
    fs::create_directory(folder + "/000040.bmp"); // a folder named like a sample is still listed

    SampleFolder f;
    std::string error;
    ASSERT_TRUE(ScanSampleFolder(folder, 0, f, error)) << error;
    EXPECT_EQ(f.samplesPerFinger, 3); // highest index 2
    // "0000011" and "000011" are both sample 1 of finger 1: the first in name order is used.
    EXPECT_EQ(Names(f),
              (std::vector<std::string>{"000000", "000001", "0000011", "000012", "000040"}));
    EXPECT_EQ(f.ignored, std::vector<std::string>{"000011"});
    // Gaps are reported only for fingers with at least one sample: 0, 1 and 4, each up to index 2.
    // Fingers 2 and 3 have none and so do not appear here.
    EXPECT_EQ(f.missing, (std::vector<std::string>{"000002", "000010", "000041", "000042"}));
    // Counts the fingers present (0, 1 and 4), not the highest finger number plus one.
    EXPECT_EQ(f.fingerCount(), 3);
    EXPECT_EQ(f.samples[2].finger, 1);
    EXPECT_EQ(f.samples[2].index, 1);
}

// A limit of 2 keeps indexes 0 and 1. Index 5 goes to the ignored names, and the gap from 2 to 4
// is not missing because it lies beyond the limit. A limit of 0, as in the test above, takes the
// limit from the highest index found.
TEST_F(SampleFolderTest, SamplesPerFingerLeavesHigherIndexesOut) {
    for (const char *name : {"000000.bmp", "000001.bmp", "000005.bmp"})
        Touch(name);
    SampleFolder f;
    std::string error;
    ASSERT_TRUE(ScanSampleFolder(folder, 2, f, error)) << error;
    EXPECT_EQ(Names(f), (std::vector<std::string>{"000000", "000001"}));
    EXPECT_EQ(f.ignored, std::vector<std::string>{"000005"});
    EXPECT_TRUE(f.missing.empty());
}

TEST_F(SampleFolderTest, RefusesWhatIsNoSampleFolder) {
    SampleFolder f;
    std::string error;
    EXPECT_FALSE(ScanSampleFolder(folder, 0, f, error)); // empty
    EXPECT_NE(error.find("no sample images"), std::string::npos) << error;
    Touch("000000.bmp");
    EXPECT_FALSE(ScanSampleFolder(folder + "/000000.bmp", 0, f, error)); // a file
    EXPECT_FALSE(ScanSampleFolder(folder + "/nowhere", 0, f, error));
    // The folder holds a valid sample by now, so only the limit can cause this refusal: a
    // one-digit index allows at most ten samples per finger.
    EXPECT_FALSE(ScanSampleFolder(folder, 11, f, error));
}

// The callback's result tells ForEach whether to go on, so returning true collects the whole plan
// in visiting order.
std::vector<SamplePair> Pairs(const ComparisonPlan &plan) {
    std::vector<SamplePair> pairs;
    plan.ForEach([&](const SamplePair &p) {
        pairs.push_back(p);
        return true;
    });
    return pairs;
}

// Builds the list in memory, grouped by finger: sample `index` of `finger` sits at position finger
// * samples + index. The pair tests depend on that order for their expected positions.
SampleFolder Fingers(int fingers, int samples) {
    SampleFolder f;
    for (int finger = 0; finger < fingers; ++finger)
        for (int index = 0; index < samples; ++index)
            f.samples.push_back({finger, index, SampleName(finger, index), ""});
    return f;
}

long Count(const std::vector<SamplePair> &pairs, PairKind kind) {
    return std::count_if(pairs.begin(), pairs.end(),
                         [&](const SamplePair &p) { return p.kind == kind; });
}

TEST(ComparisonPlan, CompetitionPairsOverPlannedSamples) {
    const SampleFolder f = Fingers(3, 4);
    std::vector<bool> planned(12, true);
    const ComparisonPlan whole(f, planned, ImpostorSet::FirstSamples);
    const std::vector<SamplePair> all = Pairs(whole);
    // Each finger pairs its 4 samples in 4 * 3 / 2 = 6 ways, 18 in all. The impostor set takes one
    // sample per finger, which leaves 3 pairs among 3 fingers.
    EXPECT_EQ(Count(all, PairKind::Genuine), 3 * 4 * 3 / 2);
    EXPECT_EQ(Count(all, PairKind::Impostor), 3 * 2 / 2);
    EXPECT_EQ(whole.Count(), all.size());

    planned[4] = false; // finger 1, sample 0 never reached the module
    const ComparisonPlan part(f, planned, ImpostorSet::FirstSamples);
    const std::vector<SamplePair> some = Pairs(part);
    // Finger 1 has three samples left and so 3 * 2 / 2 = 3 pairs; the others keep their 6.
    EXPECT_EQ(Count(some, PairKind::Genuine), 6 + 3 + 6);
    EXPECT_EQ(part.GenuineCount(), 15u);
    std::vector<std::pair<int, int>> impostor;
    for (const SamplePair &p : some) {
        EXPECT_NE(p.first, 4);
        EXPECT_NE(p.second, 4);
        EXPECT_LT(p.first, p.second);
        if (p.kind == PairKind::Impostor)
            impostor.push_back({p.first, p.second});
        else
            EXPECT_EQ(f.samples[p.first].finger, f.samples[p.second].finger);
    }
    // Position 5 stands in for finger 1: its first planned sample is used, so losing sample 0 does
    // not drop the finger from the impostor pairs.
    EXPECT_EQ(impostor, (std::vector<std::pair<int, int>>{{0, 5}, {0, 8}, {5, 8}}));
    // Buffer 1 changes only when `first` changes: once per sample that has later partners.
    int changes = 0;
    for (size_t i = 0; i < some.size(); ++i)
        changes += i == 0 || some[i].first != some[i - 1].first;
    // Genuine pairs start from 0, 1, 2, then 5, 6, then 8, 9, 10. The impostor pairs add two runs
    // of their own, from 0 and from 5.
    EXPECT_EQ(changes, 3 + 2 + 3 + 2);
}

TEST(ComparisonPlan, AllSamplesOfDifferentFingers) {
    const SampleFolder f = Fingers(3, 2);
    const ComparisonPlan plan(f, std::vector<bool>(6, true), ImpostorSet::AllSamples);
    const std::vector<SamplePair> pairs = Pairs(plan);
    // 3 fingers x 2 samples: 3 genuine; impostor (6 * 6 - 3 * 2 * 2) / 2 = 12.
    EXPECT_EQ(Count(pairs, PairKind::Genuine), 3);
    EXPECT_EQ(Count(pairs, PairKind::Impostor), 12);
    EXPECT_EQ(plan.ImpostorCount(), 12u);
    std::set<std::pair<int, int>> distinct;
    for (const SamplePair &p : pairs)
        if (p.kind == PairKind::Impostor) {
            EXPECT_NE(f.samples[p.first].finger, f.samples[p.second].finger);
            distinct.insert({p.first, p.second});
        }
    // As many distinct pairs as pairs counted, so none is visited twice.
    EXPECT_EQ(distinct.size(), 12u);
}

// Counts that overflow 32 bits are counted, not generated: 100,000 fingers of 10 samples.
TEST(ComparisonPlan, CountsInSixtyFourBits) {
    const SampleFolder f = Fingers(100000, 10);
    const std::vector<bool> planned(f.samples.size(), true);
    const ComparisonPlan first(f, planned, ImpostorSet::FirstSamples);
    EXPECT_EQ(first.GenuineCount(), 100000ull * 45);
    // This is 4,999,950,000, already above the 32-bit limit of 4,294,967,296.
    EXPECT_EQ(first.ImpostorCount(), 100000ull * 99999 / 2);
    const ComparisonPlan all(f, planned, ImpostorSet::AllSamples);
    // All ordered pairs, less the 10 * 10 within each finger (a sample with itself included),
    // halved because order does not matter: 499,995,000,000.
    EXPECT_EQ(all.ImpostorCount(), (1000000ull * 1000000 - 100000ull * 100) / 2);
    EXPECT_GT(all.Count(), kMaxComparisons);
    // Stopping early visits only what was asked for.
    int visited = 0;
    // The fifth call returns false, which ends the walk at once and becomes ForEach's own result.
    EXPECT_FALSE(all.ForEach([&](const SamplePair &) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5);
}

} // namespace
