/*
 * Turns a folder of images into an ordered sample list, judging files by their names alone.
 * ScanSampleFolder parses each name, keeps one file per finger and index, and then divides the
 * outcome into used, ignored and missing samples. Names that do not parse are passed over without
 * a record. SampleName and ParseSampleName are the two directions of one naming rule and must
 * change together.
 */
#include "evaluation/sample_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace benchcore::evaluation {

namespace fs = std::filesystem;

int SampleFolder::fingerCount() const {
    std::set<long long> fingers;
    for (const Sample &s : samples)
        fingers.insert(s.finger);
    return static_cast<int>(fingers.size());
}

std::string FingerName(long long finger) {
    char text[32];
    std::snprintf(text, sizeof text, "%05lld", finger);
    return text;
}

// Finger 1 with index 3 gives "000013"; a longer finger number is not cut, so 123456 with index 0
// gives "1234560".
std::string SampleName(long long finger, int index) {
    char text[32];
    std::snprintf(text, sizeof text, "%05lld%d", finger, index);
    return text;
}

bool ParseSampleName(const std::string &fileName, long long &finger, int &index) {
    constexpr std::string_view kExtension = ".bmp";
    // The size test also refuses a bare ".bmp". The comparison is case-sensitive, so ".BMP" does
    // not match.
    if (fileName.size() <= kExtension.size() ||
        fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    const std::string digits = fileName.substr(0, fileName.size() - kExtension.size());
    // 18 digits keep the finger number (17 of them) inside a long long.
    if (digits.size() < 6 || digits.size() > 18)
        return false;
    // With only digits left, and at most 17 of them for the finger, stoll below cannot throw.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    finger = std::stoll(digits.substr(0, digits.size() - 1));
    index = digits.back() - '0';
    return true;
}

bool ScanSampleFolder(const std::string &folder, int samplesPerFinger, SampleFolder &out,
                      std::string &error) {
    out = SampleFolder{};
    out.folder = folder;
    // 0 passes on purpose: the number is then derived from the files found.
    if (samplesPerFinger < 0 || samplesPerFinger > 10) {
        error = "samples per finger must be 1 to 10";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "'" + folder + "' is not a folder";
        return false;
    }
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        error = "cannot read the folder '" + folder + "': " + ec.message();
        return false;
    }
    // A directory is listed in no fixed order; sorting makes the choice between two names for one
    // sample repeatable. The name with more leading zeros sorts first and is kept.
    std::sort(names.begin(), names.end());

    std::map<std::pair<long long, int>, Sample> found;
    int highestIndex = -1;
    for (const std::string &name : names) {
        Sample sample;
        if (!ParseSampleName(name, sample.finger, sample.index))
            continue;
        sample.name = name.substr(0, name.size() - 4);
        sample.path = (fs::path(folder) / name).string();
        auto key = std::make_pair(sample.finger, sample.index);
        if (found.count(key) != 0) {
            out.ignored.push_back(sample.name);
            continue;
        }
        highestIndex = std::max(highestIndex, sample.index);
        found.emplace(key, std::move(sample));
    }
    // With 0 given and a highest index of 3, each finger is expected to have 4 samples. If nothing
    // was found this is 0, and the empty list is reported below.
    out.samplesPerFinger = samplesPerFinger > 0 ? samplesPerFinger : highestIndex + 1;

    std::set<long long> fingers;
    // The map's key order gives the order by finger, then index, that SampleFolder promises.
    for (auto &[key, sample] : found) {
        if (sample.index >= out.samplesPerFinger) {
            out.ignored.push_back(sample.name);
            continue;
        }
        // Only fingers with a used sample are entered, so a finger whose samples all lie beyond
        // the limit is not listed as missing.
        fingers.insert(key.first);
        out.samples.push_back(std::move(sample));
    }
    if (out.samples.empty()) {
        error = "no sample images (ffffffs.bmp) in '" + folder + "'";
        return false;
    }
    // The samples were moved out of found, but its keys remain, and they are all this lookup
    // needs.
    for (long long finger : fingers)
        for (int index = 0; index < out.samplesPerFinger; ++index)
            if (found.count({finger, index}) == 0)
                out.missing.push_back(SampleName(finger, index));
    return true;
}

} // namespace benchcore::evaluation
