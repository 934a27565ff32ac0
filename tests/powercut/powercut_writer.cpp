// The whole-file writers of the system, driven for the power-cut test, and a checker that says
// which version a file holds.
//
//   powercut_writer write WRITER PATH FIRST LAST   writes versions FIRST..LAST one after the
//                                                  other; prints "done N" once version N is written
//   powercut_writer check WRITER PATH              prints the version PATH holds; exit 1 with the
//                                                  reason when it holds none (missing, empty,
//                                                  mixed)
//
// WRITER: replacement (the bench core's replacement file), atomic (the library's atomic file),
// report (the evaluation report folder: PATH is a folder of two files), state (the
// virtual module's state file), bmp (the virtual module's finger engine writing a sensor image),
// collect (the collect command's samples: PATH is a sample folder, version n its samples 0 to n,
// each written at its own name as collect writes them).
#include "evaluation/report_folder.h"
#include "evaluation/sample_folder.h"
#include "files/atomic_file.h"
#include "files/replacement_file.h"
#include "fingers.h"
#include "sample_image_file.h"
#include "state_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxVersion = 1000;
// A report folder holds two files: version n of one and n + 1 of the other, written one after the
// other, so that a folder of two versions shows.
constexpr char kReportFile[] = "summary.json", kSecondReportFile[] = "scores.csv";
constexpr uint32_t kStateCapacity = 64;

// Version n of a plain file: its number, then bytes of its own, of a length that differs from
// one version to the next (longer and shorter), so that a mix of two shows.
std::string FileVersion(int n) {
    const size_t length = 100 + (static_cast<size_t>(n) * 7919) % 30000;
    std::string text = "version " + std::to_string(n) + "\n";
    while (text.size() < length)
        text.push_back(static_cast<char>('a' + (text.size() * 31 + static_cast<size_t>(n)) % 26));
    return text;
}

// Version n of a sensor image: its number in the first pixels, then a pattern of its own.
fingers::Image ImageVersion(int n) {
    fingers::Image image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(n) * 13);
    image[0] = static_cast<uint8_t>(n);
    image[1] = static_cast<uint8_t>(n >> 8);
    return image;
}

// The module's state after change n: change 0 is the first state (an empty library), change n
// stores a page, deletes one or writes the notepad, turn about. Several changes may leave the
// same state.
constexpr size_t kJournalFloor = 4096; // the file is written anew every few changes
vmodule::StoredTemplate PageOf(int n) {
    return vmodule::StoredTemplate(std::vector<uint8_t>(
        n % 3 ? vmodule::kShortTemplate : vmodule::kLongTemplate, static_cast<uint8_t>(n)));
}
void Change(int n, vmodule::PersistentState &s, vmodule::StateChange &change,
            vmodule::StoredTemplate &page) {
    const uint32_t at = static_cast<uint32_t>(n * 7) % kStateCapacity;
    if (n % 4 == 0) {
        change = vmodule::StateChange::Erase(at, 1);
        s.pages.erase(at);
    } else if (n % 4 == 2) {
        s.notepad[0][0] = static_cast<uint8_t>(n);
        s.notepad[0][1] = static_cast<uint8_t>(n >> 8);
        change = vmodule::StateChange{};
        change.kind = vmodule::StateChange::Kind::Settings;
        change.settings = s;
        change.settings.pages.clear();
    } else {
        page = PageOf(n);
        s.pages[at] = page;
        change = vmodule::StateChange::Page(at, page);
    }
}
vmodule::PersistentState StateAfter(int n) {
    vmodule::PersistentState s;
    vmodule::StateChange change;
    vmodule::StoredTemplate page;
    for (int k = 1; k <= n; ++k)
        Change(k, s, change, page);
    return s;
}

// The module's writer: one store, kept open over the changes, as the module keeps it.
bool WriteStates(const std::string &path, int first, int last, std::string &error) {
    vmodule::StateStore store(path, kStateCapacity, kJournalFloor);
    vmodule::PersistentState state = StateAfter(first - 1);
    if (first == 0) {
        error = store.Compact(state);
        if (!error.empty())
            return false;
        std::printf("done 0\n");
        return true;
    }
    vmodule::PersistentState loaded;
    error = store.Open(loaded);
    if (!error.empty())
        return false;
    for (int n = first; n <= last; ++n) {
        vmodule::StateChange change;
        vmodule::StoredTemplate page;
        Change(n, state, change, page);
        if (!store.Record(
                change, [&] { return state; }, error))
            return false;
        std::printf("done %d\n", n);
        std::fflush(stdout);
    }
    return true;
}

// Sample n of a collected folder: finger n / 10, sample n % 10 (the collect command's names).
std::string SamplePath(const std::string &folder, int n) {
    constexpr int kSamplesPerFinger = 10;
    return folder + "/" +
           benchcore::evaluation::SampleName(n / kSamplesPerFinger, n % kSamplesPerFinger);
}

bool Write(const std::string &writer, const std::string &path, int n, std::string &error) {
    if (writer == "bmp")
        return fingers::SaveBmpImage(path, ImageVersion(n));
    if (writer == "collect") {
        ::mkdir(path.c_str(), 0755); // the first version makes the folder
        const fingers::Image image = ImageVersion(n);
        const int r = cli::WriteSampleImage(image.data(), SamplePath(path, n));
        if (r != 0)
            error = "the sample write failed: " + std::to_string(r);
        return r == 0;
    }
    const std::string text = FileVersion(n);
    if (writer == "replacement")
        return benchcore::ReplaceFile(path, std::vector<uint8_t>(text.begin(), text.end()), error);
    if (writer == "atomic")
        return vantor::WriteFileAtomically(
            path.c_str(), reinterpret_cast<const uint8_t *>(text.data()), text.size());
    if (writer == "report") {
        benchcore::evaluation::ReportFolder folder;
        return folder.Begin(path, error) && folder.Add(kReportFile, text, error) &&
               folder.Add(kSecondReportFile, FileVersion(n + 1), error) && folder.Commit(error);
    }
    error = "unknown writer " + writer;
    return false;
}

// The versions the file holds (several changes of the state may leave the same state), or none
// with the reason.
std::vector<int> Check(const std::string &writer, const std::string &path, std::string &why) {
    if (access(path.c_str(), F_OK) != 0) {
        why = "missing";
        return {};
    }
    if (writer == "state") {
        vmodule::PersistentState state;
        why = vmodule::LoadState(path, kStateCapacity, state);
        if (!why.empty())
            return {};
        // Every change whose state this is.
        vmodule::PersistentState expected;
        vmodule::StateChange change;
        vmodule::StoredTemplate page;
        std::vector<int> found;
        for (int n = 0; n <= kMaxVersion; ++n) {
            if (n > 0)
                Change(n, expected, change, page);
            if (state.pages == expected.pages && state.notepad == expected.notepad)
                found.push_back(n);
        }
        if (found.empty())
            why = "mixed";
        return found;
    }
    if (writer == "collect") {
        // The samples 0 to n, each whole and its own; none after a missing one.
        int n = -1;
        while (n < kMaxVersion && access(SamplePath(path, n + 1).c_str(), F_OK) == 0) {
            fingers::Image image{};
            if (!fingers::LoadBmpImage(SamplePath(path, n + 1), image) ||
                image != ImageVersion(n + 1)) {
                why = "sample " + std::to_string(n + 1) + " not whole";
                return {};
            }
            ++n;
        }
        for (int later = n + 2; later <= kMaxVersion; ++later)
            if (access(SamplePath(path, later).c_str(), F_OK) == 0) {
                why = "sample " + std::to_string(later) + " after a missing one";
                return {};
            }
        if (n < 0)
            why = "no sample";
        return {n};
    }
    if (writer == "bmp") {
        fingers::Image image{};
        if (!fingers::LoadBmpImage(path, image)) {
            why = "not a whole image";
            return {};
        }
        const int n = image[0] | image[1] << 8;
        if (image != ImageVersion(n)) {
            why = "mixed";
            return {};
        }
        return {n};
    }
    std::ifstream in(writer == "report" ? path + "/" + kReportFile : path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.empty()) {
        why = "empty";
        return {};
    }
    for (int n = 0; n <= kMaxVersion; ++n) {
        if (text != FileVersion(n))
            continue;
        if (writer == "report") {
            std::ifstream second(path + "/" + kSecondReportFile, std::ios::binary);
            if (std::string{std::istreambuf_iterator<char>(second), {}} != FileVersion(n + 1)) {
                why = "a folder of two versions";
                return {};
            }
        }
        return {n};
    }
    why = "mixed";
    return {};
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "write") {
        const int first = std::atoi(args[3].c_str()), last = std::atoi(args[4].c_str());
        if (args[1] == "state") {
            std::string error;
            if (!WriteStates(args[2], first, last, error)) {
                std::fprintf(stderr, "powercut_writer: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        for (int n = first; n <= last && n <= kMaxVersion; ++n) {
            std::string error;
            if (!Write(args[1], args[2], n, error)) {
                std::fprintf(stderr, "powercut_writer: version %d: %s\n", n, error.c_str());
                return 1;
            }
            std::printf("done %d\n", n);
            std::fflush(stdout);
        }
        return 0;
    }
    if (args.size() == 3 && args[0] == "check") {
        std::string why;
        const std::vector<int> versions = Check(args[1], args[2], why);
        if (versions.empty()) {
            std::printf("%s\n", why.c_str());
            return 1;
        }
        for (size_t i = 0; i < versions.size(); ++i)
            std::printf(i ? " %d" : "%d", versions[i]);
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: powercut_writer write WRITER PATH FIRST LAST | check WRITER PATH\n");
    return 2;
}
