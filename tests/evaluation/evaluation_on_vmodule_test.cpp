// The evaluation against the virtual module running as its own process, on a small folder of its
// presses with one unreadable image, one blank image and one missing sample.
#include "evaluation/evaluation_run.h"
#include "sample_folder_maker.h"
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

using namespace benchcore::evaluation;
namespace fs = std::filesystem;

constexpr unsigned int kAddress = 0xFFFFFFFF;
constexpr int kCom = 9;

enum class Link { Serial, Usb };

// Stops the run after a number of comparisons.
class StopAfter : public Observer {
  public:
    explicit StopAfter(int comparisons) : left_(comparisons) {}
    void OnComparison(const Comparison &) override { --left_; }
    bool StopRequested() override { return left_ <= 0; }

  private:
    int left_;
};

// The stored templates, page by page, as the module gives them back.
std::map<int, std::vector<unsigned char>> Library(DeviceHandle h) {
    std::map<int, std::vector<unsigned char>> pages;
    for (int index = 0; index < 4; ++index) { // capacity 1000: index pages 0..3
        unsigned char table[32] = {};
        EXPECT_EQ(PSReadIndexTable(h, kAddress, index, table), 0);
        for (int bit = 0; bit < 256; ++bit)
            if (table[bit / 8] & (1 << (bit % 8))) {
                int page = index * 256 + bit;
                EXPECT_EQ(PSLoadChar(h, kAddress, 3, page), 0);
                unsigned char bytes[2048];
                int length = 0;
                EXPECT_EQ(PSUpChar(h, kAddress, 3, bytes, &length), 0);
                pages[page].assign(bytes, bytes + length);
            }
    }
    return pages;
}

// Features of a BMP file into a character buffer, by hand.
void Extract(DeviceHandle h, const std::string &path, int buffer) {
    std::vector<unsigned char> image(73728);
    int length = 0;
    ASSERT_EQ(PSGetImgDataFromBMP(h, path.c_str(), image.data(), &length), 0);
    ASSERT_EQ(PSDownImage(h, kAddress, image.data(), length), 0);
    ASSERT_EQ(PSGenChar(h, kAddress, buffer), 0);
}

class EvaluationOnVModule : public ::testing::TestWithParam<Link> {
  protected:
    void SetUp() override {
        module = std::make_unique<VModuleProcess>(VModuleProcess::Config{});
        module->exportTo(kCom);
        int r = GetParam() == Link::Serial ? PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0)
                                           : PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0);
        ASSERT_EQ(r, 0);
        // 4 fingers x 3 samples; finger 1 lacks sample 2, finger 2's sample 1 is not an image,
        // finger 3's sample 0 shows an empty sensor.
        folder = module->folder() + "/samples";
        fs::create_directory(folder);
        ASSERT_TRUE(samples::MakeSampleFolder(folder, 4, 3));
        fs::remove(folder + "/000012.bmp");
        std::ofstream(folder + "/000021.bmp") << "not an image";
        ASSERT_TRUE(samples::WriteEmptySensorImage(folder + "/000030.bmp"));
        // Two stored templates that no run may touch.
        Extract(h, folder + "/000000.bmp", 1);
        ASSERT_EQ(PSStoreChar(h, kAddress, 1, 0), 0);
        Extract(h, folder + "/000020.bmp", 1);
        ASSERT_EQ(PSStoreChar(h, kAddress, 1, 517), 0);
        before = Library(h);
        ASSERT_EQ(before.size(), 2u);
        std::string error;
        ASSERT_TRUE(ScanSampleFolder(folder, 0, samples, error)) << error;
    }
    void TearDown() override {
        if (h)
            PSCloseDeviceEx(h);
    }
    std::unique_ptr<VModuleProcess> module;
    DeviceHandle h = nullptr;
    std::string folder;
    SampleFolder samples;
    std::map<int, std::vector<unsigned char>> before;
};

int IndexOf(const SampleFolder &f, const std::string &name) {
    for (size_t i = 0; i < f.samples.size(); ++i)
        if (f.samples[i].name == name)
            return static_cast<int>(i);
    return -1;
}

TEST_P(EvaluationOnVModule, FinishedRunCountsScoresAndKeepsTheLibrary) {
    Observer quiet;
    EvaluationResult result = Evaluate(h, kAddress, samples, quiet);
    ASSERT_EQ(result.end, EvaluationResult::End::Finished) << result.failure;

    EXPECT_EQ(samples.samples.size(), 11u);
    EXPECT_EQ(samples.missing, std::vector<std::string>{"000012"});
    // 000021 is no image: a failure to acquire, left out of the comparisons. 000030 shows an
    // empty sensor: the module refuses it (a failure to enrol), and its comparisons are
    // rejections.
    EXPECT_EQ(result.FailedToAcquire(), 1);
    EXPECT_EQ(result.FailedToEnrol(), 1);
    EXPECT_EQ(result.enrolments[IndexOf(samples, "000021")].outcome,
              Enrolment::Outcome::Unreadable);
    EXPECT_EQ(result.enrolments[IndexOf(samples, "000030")].outcome, Enrolment::Outcome::Refused);
    // Genuine: finger 0 three pairs, fingers 1 and 2 one each, finger 3 three of which two
    // hold 000030; impostor: 4 first samples, 6 pairs, three with 000030.
    EXPECT_EQ(result.Scores(PairKind::Genuine).size(), 6u);
    EXPECT_EQ(result.Rejected(PairKind::Genuine), 2u);
    EXPECT_EQ(result.Scores(PairKind::Impostor).size(), 3u);
    EXPECT_EQ(result.Rejected(PairKind::Impostor), 3u);
    EXPECT_EQ(result.FusedScores(PairKind::Genuine).size(), 8u);
    EXPECT_EQ(result.plannedComparisons, 14u);
    bool seen20_22 = false;
    for (const Comparison &c : result.comparisons) {
        const bool rejected = c.outcome != Comparison::Outcome::Scored;
        EXPECT_EQ(rejected, samples.samples[c.first].name == "000030" ||
                                samples.samples[c.second].name == "000030");
        if (rejected) {
            EXPECT_EQ(c.score, 0);
        }
        seen20_22 |=
            samples.samples[c.first].name == "000020" && samples.samples[c.second].name == "000022";
    }
    EXPECT_TRUE(seen20_22);
    // The module separates its own fingers: every genuine score passes, no impostor does.
    for (int s : result.Scores(PairKind::Genuine))
        EXPECT_GE(s, kModulePassScore);
    for (int s : result.Scores(PairKind::Impostor))
        EXPECT_LT(s, kModulePassScore);
    EXPECT_GT(result.MeanExtractionMs(), 0.0);
    EXPECT_GT(result.MeanComparisonMs(), 0.0);

    // The same pairs compared by hand give the same scores.
    std::vector<Comparison> scored;
    for (const Comparison &c : result.comparisons)
        if (c.outcome == Comparison::Outcome::Scored)
            scored.push_back(c);
    for (const Comparison &c : {scored.front(), scored.back()}) {
        Extract(h, samples.samples[c.first].path, 1);
        Extract(h, samples.samples[c.second].path, 2);
        int score = -1;
        int r = PSMatch(h, kAddress, &score);
        EXPECT_TRUE(r == 0 || r == 8) << r;
        EXPECT_EQ(score, c.score) << samples.samples[c.first].name << " and "
                                  << samples.samples[c.second].name;
    }
    EXPECT_EQ(Library(h), before);
}

INSTANTIATE_TEST_SUITE_P(Links, EvaluationOnVModule, ::testing::Values(Link::Serial, Link::Usb),
                         [](const auto &info) {
                             return info.param == Link::Serial ? "Serial" : "Usb";
                         });

class EvaluationEnds : public EvaluationOnVModule {};

TEST_P(EvaluationEnds, StoppedAndFailedRunsKeepTheLibrary) {
    StopAfter stop(3);
    EvaluationResult stopped = Evaluate(h, kAddress, samples, stop);
    EXPECT_EQ(stopped.end, EvaluationResult::End::Stopped);
    EXPECT_EQ(stopped.comparisons.size(), 3u);
    EXPECT_EQ(Library(h), before);

    EXPECT_EQ(Library(h), before);
}

// A comparison that fails once is tried again; one that fails twice is counted as failed and the
// run goes on; failures one after the other end the run (a module that has gone).
TEST_P(EvaluationEnds, FailedComparisonsAreRetriedCountedOrEndTheRun) {
    struct Case {
        int failures; // answers of code 1 to the next PSMatch commands
        EvaluationResult::End end;
        uint64_t failedComparisons;
    };
    for (const Case &c :
         {Case{1, EvaluationResult::End::Finished, 0}, Case{2, EvaluationResult::End::Finished, 1},
          Case{2 * kMaxFailuresInRow, EvaluationResult::End::Failed,
               uint64_t(kMaxFailuresInRow)}}) {
        SCOPED_TRACE(c.failures);
        ASSERT_EQ(module->control("fail 03 1 " + std::to_string(c.failures)).rfind("ok", 0), 0u);
        Observer quiet;
        EvaluationResult run = Evaluate(h, kAddress, samples, quiet);
        EXPECT_EQ(run.end, c.end) << run.failure;
        uint64_t failed = 0;
        for (const Comparison &comparison : run.comparisons)
            if (comparison.outcome == Comparison::Outcome::Failed) {
                ++failed;
                EXPECT_EQ(comparison.code, 1);
            }
        EXPECT_EQ(failed, c.failedComparisons);
        if (c.end == EvaluationResult::End::Finished)
            EXPECT_EQ(run.comparisons.size(), run.plannedComparisons);
        else
            EXPECT_NE(run.failure.find("PSMatch"), std::string::npos) << run.failure;
        EXPECT_EQ(Library(h), before);
    }
}

// A module with 1024-byte templates, over USB and serial: the run takes whole templates up and
// sends them whole, which the module shows by giving a downloaded template back whole (it fills a
// short download with zeros).
class LongTemplates : public ::testing::TestWithParam<Link> {};

TEST_P(LongTemplates, RunMovesWholeTemplates) {
    VModuleProcess::Config config;
    config.extraArguments = {"--template-length", "1024"};
    VModuleProcess module(config);
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    ASSERT_EQ(GetParam() == Link::Serial ? PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0)
                                         : PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0),
              0);
    const std::string folder = module.folder() + "/samples";
    fs::create_directory(folder);
    ASSERT_TRUE(samples::MakeSampleFolder(folder, 2, 2));
    SampleFolder samples;
    std::string error;
    ASSERT_TRUE(ScanSampleFolder(folder, 0, samples, error)) << error;
    int before = 0;
    PSGetCharLen(&before);
    PSSetCharLen(1024);
    Observer quiet;
    EvaluationResult result = Evaluate(h, kAddress, samples, quiet);
    ASSERT_EQ(result.end, EvaluationResult::End::Finished) << result.failure;
    for (const Enrolment &e : result.enrolments) {
        ASSERT_EQ(e.characters.size(), 1024u);
        // The module's 1024-byte template carries its features twice.
        EXPECT_TRUE(std::equal(e.characters.begin(), e.characters.begin() + 512,
                               e.characters.begin() + 512));
    }
    // Buffer 2 holds the last pair's second template as the module received it.
    const Comparison &last = result.comparisons.back();
    unsigned char received[2048];
    int length = 0;
    ASSERT_EQ(PSUpChar(h, kAddress, 2, received, &length), 0);
    ASSERT_EQ(length, 1024);
    EXPECT_TRUE(
        std::equal(received, received + 1024, result.enrolments[last.second].characters.begin()));
    PSSetCharLen(before);
    PSCloseDeviceEx(h);
}

INSTANTIATE_TEST_SUITE_P(Links, LongTemplates, ::testing::Values(Link::Serial, Link::Usb),
                         [](const auto &info) {
                             return info.param == Link::Serial ? "Serial" : "Usb";
                         });

INSTANTIATE_TEST_SUITE_P(Usb, EvaluationEnds, ::testing::Values(Link::Usb),
                         [](const auto &) { return std::string("Usb"); });

} // namespace
