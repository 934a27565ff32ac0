// Figures of the synthetic finger engine: press and extraction times, genuine and impostor
// score distributions, search time over a stored library, merging.
//   fingers_bench [--fingers N] [--presses P] [--library L]
#include "fingers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the scores by value, because sorting must not reorder the caller's list.
void PrintDistribution(const char *name, std::vector<int> scores) {
    if (scores.empty()) {
        std::printf("%-9s no comparisons\n", name);
        return;
    }
    std::sort(scores.begin(), scores.end());
    // The rank is cut down to a whole index, without interpolation: for 1000 scores p50 is index
    // 499 (0.5 x 999 = 499.5) and p99.9 is index 998.
    auto at = [&](double q) { return scores[size_t(q * double(scores.size() - 1))]; };
    // Counts scores at or above the pass limit: for genuine pairs these are the matches wanted,
    // for impostor pairs the false ones.
    size_t pass = size_t(std::count_if(scores.begin(), scores.end(),
                                       [](int s) { return s >= fingers::kPassScore; }));
    std::printf("%-9s n=%zu min=%d p1=%d p5=%d p50=%d p95=%d p99=%d p99.9=%d max=%d  "
                "pass(>=%d)=%zu (%.3f %%)\n",
                name, scores.size(), scores.front(), at(0.01), at(0.05), at(0.5), at(0.95),
                at(0.99), at(0.999), scores.back(), fingers::kPassScore, pass,
                100.0 * double(pass) / double(scores.size()));
}

} // namespace

int main(int argc, char **argv) {
    int fingerCount = 100, pressCount = 6, librarySize = 1000;
    for (int i = 1; i < argc; ++i) {
        auto value = [&](int &out) {
            if (i + 1 >= argc)
                return false;
            out = std::atoi(argv[++i]);
            return true;
        };
        bool ok = (!std::strcmp(argv[i], "--fingers") && value(fingerCount)) ||
                  (!std::strcmp(argv[i], "--presses") && value(pressCount)) ||
                  (!std::strcmp(argv[i], "--library") && value(librarySize));
        if (!ok) {
            std::fprintf(stderr, "usage: %s [--fingers N] [--presses P] [--library L]\n", argv[0]);
            return 2;
        }
    }
    // Checked after all options are read. Two presses are needed for a genuine pair and two
    // fingers for an impostor pair; a value that is not a number has become 0 and ends here.
    if (fingerCount < 2 || pressCount < 2 || librarySize < 1) {
        std::fprintf(stderr, "need at least 2 fingers, 2 presses and a library of 1\n");
        return 2;
    }
    const auto started = Clock::now();

    // Presses and their features.
    std::vector<std::vector<fingers::Features>> sets(static_cast<size_t>(fingerCount));
    // The first press of each finger is timed apart from the later ones, so a cost paid once per
    // finger does not blur the figure for the rest.
    std::vector<double> coldMs, warmMs, extractMs;
    std::map<int, int> codes;
    int noFinger = 0;
    for (int f = 0; f < fingerCount; ++f)
        for (int p = 0; p < pressCount; ++p) {
            auto t0 = Clock::now();
            // Finger and press numbers passed to the engine start at 1, while the indexes into
            // `sets` start at 0.
            fingers::Image image = fingers::RenderPress(uint32_t(f + 1), uint32_t(p + 1));
            auto t1 = Clock::now();
            (p == 0 ? coldMs : warmMs).push_back(Ms(t1 - t0));
            noFinger += !fingers::HasFinger(image);
            fingers::Features features;
            int code = fingers::Extract(image, features);
            extractMs.push_back(Ms(Clock::now() - t1));
            // Every result code is counted, but only good extractions are stored. A finger's list
            // can therefore be shorter than pressCount, or empty, and the loops below go by its
            // actual size.
            ++codes[code];
            if (code == fingers::kCodeOk)
                sets[size_t(f)].push_back(features);
        }
    // Needs at least one value, since it reads v.back(). The first three lists are filled thanks
    // to the minimum of 2 x 2 presses; the later calls are guarded. For an even count the median
    // is the upper middle value: index 2 of 4.
    auto summary = [](const char *name, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        std::printf("%-32s mean %.2f ms, median %.2f ms, max %.2f ms (n=%zu)\n", name,
                    sum / double(v.size()), v[v.size() / 2], v.back(), v.size());
    };
    std::printf("synthetic fingers: %d x %d presses\n", fingerCount, pressCount);
    summary("RenderPress, first of a finger", coldMs);
    summary("RenderPress, later presses", warmMs);
    summary("Extract", extractMs);
    std::printf("HasFinger false on %d presses\n", noFinger);
    std::printf("Extract codes:");
    for (auto [code, n] : codes)
        std::printf(" %d: %d", code, n);
    std::printf("\n");
    // `fewest` starts at the upper limit and `most` at 0, so the first set replaces both.
    int minutiaeSum = 0, setCount = 0, fewest = fingers::kMaxMinutiae, most = 0;
    for (auto &list : sets)
        for (auto &s : list) {
            minutiaeSum += s.count, ++setCount;
            fewest = std::min(fewest, s.count);
            most = std::max(most, s.count);
        }
    if (setCount)
        std::printf("minutiae per set: mean %.1f, min %d, max %d\n", double(minutiaeSum) / setCount,
                    fewest, most);

    // Score distributions: every pair of presses of one finger, every pair across fingers.
    std::vector<int> genuine, impostor;
    auto t0 = Clock::now();
    // Starting `j` at i + 1 and `g` at f + 1 takes each pair once and no press against itself. If
    // all presses of the default 100 x 6 are usable, that is 100 x 15 = 1500 genuine and 4950 x 36
    // = 178200 impostor comparisons.
    for (int f = 0; f < fingerCount; ++f) {
        auto &a = sets[size_t(f)];
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = i + 1; j < a.size(); ++j)
                genuine.push_back(fingers::Score(a[i], a[j]));
        for (int g = f + 1; g < fingerCount; ++g)
            for (auto &x : a)
                for (auto &y : sets[size_t(g)])
                    impostor.push_back(fingers::Score(x, y));
    }
    double scoreMs = Ms(Clock::now() - t0);
    PrintDistribution("genuine", genuine);
    PrintDistribution("impostor", impostor);
    std::printf("Score: %.2f us per comparison (%zu comparisons)\n",
                1000.0 * scoreMs / double(genuine.size() + impostor.size()),
                genuine.size() + impostor.size());

    // Search: decode and score a probe against a library of stored templates.
    std::vector<fingers::Template> library;
    // Goes round the fingers, taking the next press on each round: with 100 fingers, k = 250 is
    // finger index 50, press index 2. When a finger's presses are used up they repeat, so 600
    // presses can fill 1000 pages. Fingers without features are skipped.
    for (int k = 0; int(library.size()) < librarySize; ++k) {
        auto &list = sets[size_t(k % fingerCount)];
        if (list.empty())
            continue;
        fingers::Template t;
        fingers::Encode(list[size_t(k / fingerCount) % list.size()], t);
        library.push_back(t);
    }
    {
        // Decoding is timed alone here, so its share of the search time below can be told.
        auto d0 = Clock::now();
        int valid = 0;
        for (const fingers::Template &t : library) {
            fingers::Features stored;
            valid += fingers::Decode(t, stored);
        }
        std::printf("Decode: %.2f us per template (%d of %zu valid)\n",
                    1000.0 * Ms(Clock::now() - d0) / double(library.size()), valid, library.size());
    }
    std::vector<double> searchMs;
    int found = 0;
    // At most 50 probes, one per finger, keep the run short with many fingers.
    for (int f = 0; f < fingerCount && searchMs.size() < 50; ++f) {
        auto &list = sets[size_t(f)];
        if (list.size() < 2)
            continue;
        // The probe is the finger's last usable press. With the defaults the library reaches the
        // sixth round, so that same press is among the stored templates.
        const fingers::Features &probe = list.back();
        auto s0 = Clock::now();
        // Only a score above 0 replaces the start values, and an equal score does not, so the
        // lowest page wins a tie. Every page is visited; there is no early stop at a pass.
        int bestScore = 0, bestPage = -1;
        for (size_t page = 0; page < library.size(); ++page) {
            fingers::Features stored;
            if (!fingers::Decode(library[page], stored))
                continue;
            int s = fingers::Score(probe, stored);
            if (s > bestScore)
                bestScore = s, bestPage = int(page);
        }
        searchMs.push_back(Ms(Clock::now() - s0));
        // A hit needs a passing score and the right finger. Page p belongs to finger p %
        // fingerCount as long as the filling above skipped no finger.
        found += bestScore >= fingers::kPassScore && bestPage % fingerCount == f;
    }
    if (!searchMs.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "search of %zu templates", library.size());
        summary(name, searchMs);
        std::printf("  (decode + score each; %d of %zu probes found their finger)\n", found,
                    searchMs.size());
    }

    // Merging: three presses into one template, scored against the other presses.
    int merged = 0, mergeTried = 0, mergedPass = 0, mergedCompared = 0, wrongMerged = 0;
    std::vector<double> mergeMs;
    for (int f = 0; f < fingerCount; ++f) {
        auto &list = sets[size_t(f)];
        // Three presses go into the merge and at least one must be left to compare with it.
        if (list.size() < 4)
            continue;
        fingers::Features out;
        ++mergeTried;
        auto m0 = Clock::now();
        bool ok = fingers::Merge(list.data(), 3, out);
        // Refused merges are timed too, since the time is stored before the result is looked at.
        mergeMs.push_back(Ms(Clock::now() - m0));
        if (!ok)
            continue;
        ++merged;
        // Starts at 3 to leave out the presses already in the merged template. Six usable presses
        // give three comparisons for the finger.
        for (size_t k = 3; k < list.size(); ++k, ++mergedCompared)
            mergedPass += fingers::Score(list[k], out) >= fingers::kPassScore;
        // The next finger serves as the wrong partner, and the last finger wraps round to the
        // first. Only whether Merge accepts the mixed pair is counted; its output is thrown away.
        auto &other = sets[size_t((f + 1) % fingerCount)];
        if (!other.empty()) {
            fingers::Features mixed[2] = {list[0], other[0]}, junk;
            wrongMerged += fingers::Merge(mixed, 2, junk);
        }
    }
    if (mergeTried) {
        std::printf("Merge of 3 presses: %d of %d merged; merged template vs other presses: "
                    "%d of %d pass; different fingers merged: %d of %d\n",
                    merged, mergeTried, mergedPass, mergedCompared, wrongMerged, mergeTried);
        summary("Merge", mergeMs);
    }
    std::printf("total %.1f s\n", Ms(Clock::now() - started) / 1000);
    return 0;
}
