// Reading a sample folder: names, duplicates, missing samples, the samples-per-finger limit.
#include "evaluation/comparison_plan.h"
#include "evaluation/sample_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace benchcore::evaluation;
namespace fs = std::filesystem;

// Gives each test an empty folder of its own and removes it with its content afterwards.
class SampleFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/eval-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }
    // One byte that is no image is enough, because these tests are about file names and not about
    // pixels.
    void Touch(const std::string &name) { std::ofstream(folder + "/" + name) << "x"; }
    std::string folder;
};

std::vector<std::string> Names(const SampleFolder &f) {
    std::vector<std::string> names;
    for (const Sample &s : f.samples)
        names.push_back(s.name);
    return names;
}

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
    // Fingers 0, 1 and 4 have at least one accepted sample and are checked for indexes 0 to 2.
    // Fingers 2 and 3 appear only in names that are not accepted, so nothing of theirs is reported
    // as missing.
    EXPECT_EQ(f.missing, (std::vector<std::string>{"000002", "000010", "000041", "000042"}));
    // Fingers 0, 1 and 4: the count is of fingers present, not the highest number plus one.
    EXPECT_EQ(f.fingerCount(), 3);
    // "0000011" splits before its last digit: finger 000001, index 1.
    EXPECT_EQ(f.samples[2].finger, 1);
    EXPECT_EQ(f.samples[2].index, 1);
}

TEST_F(SampleFolderTest, SamplesPerFingerLeavesHigherIndexesOut) {
    for (const char *name : {"000000.bmp", "000001.bmp", "000005.bmp"})
        Touch(name);
    SampleFolder f;
    std::string error;
    // A limit of 2 keeps indexes 0 and 1. Index 5 is then ignored and does not make 2 to 4 count
    // as missing.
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
    // The folder holds a valid sample by now, so the count of 11 is the only reason left to
    // refuse: one index digit can name ten samples.
    EXPECT_FALSE(ScanSampleFolder(folder, 11, f, error));
}

TEST(ComparisonPlan, CompetitionPairsOverUsableSamples) {
    SampleFolder f;
    for (int finger = 0; finger < 3; ++finger)
        for (int index = 0; index < 4; ++index)
            f.samples.push_back({finger, index, SampleName(finger, index), ""});
    // One flag per entry of f.samples in the same order, so finger 1, sample 0 is at 1 * 4 + 0 =
    // 4.
    std::vector<bool> usable(12, true);
    std::vector<SamplePair> all = PlanComparisons(f, usable);
    auto count = [](const std::vector<SamplePair> &pairs, PairKind kind) {
        return std::count_if(pairs.begin(), pairs.end(),
                             [&](const SamplePair &p) { return p.kind == kind; });
    };
    // Four samples make 4 * 3 / 2 = 6 pairs per finger, 18 in all. Impostor pairs take one sample
    // per finger, so three fingers give 3.
    EXPECT_EQ(count(all, PairKind::Genuine), 3 * 4 * 3 / 2);
    EXPECT_EQ(count(all, PairKind::Impostor), 3 * 2 / 2);

    usable[4] = false; // finger 1, sample 0: its later samples stand for the finger
    std::vector<SamplePair> some = PlanComparisons(f, usable);
    // Finger 1 is left with three samples and so 3 pairs; the other two fingers keep their 6.
    EXPECT_EQ(count(some, PairKind::Genuine), 6 + 3 + 6);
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
    // Position 5 is finger 1, sample 1, which takes the place of the unusable 4. Fingers 0 and 2
    // still use their first samples, 0 and 8.
    EXPECT_EQ(impostor, (std::vector<std::pair<int, int>>{{0, 5}, {0, 8}, {5, 8}}));
    // Buffer 1 changes only when `first` changes: once per sample that has later partners.
    int changes = 0;
    for (size_t i = 0; i < some.size(); ++i)
        changes += i == 0 || some[i].first != some[i - 1].first;
    // Genuine pairs start with 0, 1, 2, then 5, 6, then 8, 9, 10; impostor pairs start with 0 and
    // 5. A plan that scattered pairs with the same first sample would give a higher number.
    EXPECT_EQ(changes, 3 + 2 + 3 + 2);
}

} // namespace
