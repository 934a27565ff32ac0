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
// report (the evaluation report folder: PATH is a folder holding "summary.json"), state (the
// virtual module's state file).
#include "evaluation/report_folder.h"
#include "files/atomic_file.h"
#include "files/replacement_file.h"
#include "state_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxVersion = 1000;
constexpr char kReportFile[] = "summary.json";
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

// Version n of a module state: the number in the notepad, a library of its own size.
vmodule::PersistentState StateVersion(int n) {
    vmodule::PersistentState s;
    s.notepad[0][0] = static_cast<uint8_t>(n);
    s.notepad[0][1] = static_cast<uint8_t>(n >> 8);
    const uint32_t pages = static_cast<uint32_t>(n * 5) % kStateCapacity;
    for (uint32_t page = 0; page < pages; ++page)
        s.pages[page] = vmodule::StoredTemplate(
            std::vector<uint8_t>(page % 2 ? vmodule::kLongTemplate : vmodule::kShortTemplate,
                                 static_cast<uint8_t>(n + page)));
    return s;
}

bool Write(const std::string &writer, const std::string &path, int n, std::string &error) {
    if (writer == "state") {
        error = vmodule::SaveState(path, StateVersion(n));
        return error.empty();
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
               folder.Commit(error);
    }
    error = "unknown writer " + writer;
    return false;
}

// The version the file holds, or -1 with the reason.
int Check(const std::string &writer, const std::string &path, std::string &why) {
    if (access(path.c_str(), F_OK) != 0) {
        why = "missing";
        return -1;
    }
    if (writer == "state") {
        vmodule::PersistentState state;
        why = vmodule::LoadState(path, kStateCapacity, state);
        if (!why.empty())
            return -1;
        const int n = state.notepad[0][0] | state.notepad[0][1] << 8;
        const vmodule::PersistentState expected = StateVersion(n);
        if (state.pages != expected.pages || state.notepad != expected.notepad) {
            why = "mixed";
            return -1;
        }
        return n;
    }
    std::ifstream in(writer == "report" ? path + "/" + kReportFile : path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.empty()) {
        why = "empty";
        return -1;
    }
    for (int n = 0; n <= kMaxVersion; ++n)
        if (text == FileVersion(n))
            return n;
    why = "mixed";
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "write") {
        const int first = std::atoi(args[3].c_str()), last = std::atoi(args[4].c_str());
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
        const int n = Check(args[1], args[2], why);
        if (n < 0) {
            std::printf("%s\n", why.c_str());
            return 1;
        }
        std::printf("%d\n", n);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: powercut_writer write WRITER PATH FIRST LAST | check WRITER PATH\n");
    return 2;
}
