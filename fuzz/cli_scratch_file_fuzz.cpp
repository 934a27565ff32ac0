// Arbitrary recovery files of the station test's scratch page (cli-scratch in the cache
// folder). Whatever the file holds: contents found for a page are those whose pattern the page
// shows; contents kept are found again by their pattern and no longer once forgotten; keeping
// one page's contents keeps what another page's entry held (unless the file was at its limit).
#include "scratch_recovery.h"
#include "temp_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kPages = 16;
constexpr size_t kHeldEntries = 64; // the file's limit of kept pages
constexpr size_t kHead = 2 + 2 * sizeof(cli::ScratchPage);

void SetUpCacheFolder() {
    static const bool done = [] {
        ::setenv("XDG_CACHE_HOME", fuzzing::TempFolder().c_str(), 1);
        std::filesystem::create_directories(fuzzing::TempFolder() + "/PrintBench");
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHead)
        return 0;
    SetUpCacheFolder();
    const int page = data[0] % kPages, otherPage = data[1] % kPages;
    cli::ScratchPage old, other;
    std::copy_n(data + 2, old.size(), old.begin());
    std::copy_n(data + 2 + old.size(), other.size(), other.begin());
    const std::string file(reinterpret_cast<const char *>(data + kHead), size - kHead);
    fuzzing::WriteTempFile("PrintBench/cli-scratch", data + kHead, size - kHead);

    // What is found for a page is what its pattern shows.
    const auto found = cli::KeptScratchContents(page, old);
    if (found && cli::ScratchPattern(*found) != old)
        std::abort();
    const auto otherHeld = cli::KeptScratchContents(otherPage, cli::ScratchPattern(other));

    if (!cli::KeepScratchContents(page, old))
        std::abort();
    if (cli::KeptScratchContents(page, cli::ScratchPattern(old)) != old)
        std::abort();
    const bool atLimit = size_t(std::count(file.begin(), file.end(), '\n')) + 1 >= kHeldEntries;
    const bool same = otherPage == page && other == old;
    if (otherHeld && !same && !atLimit &&
        cli::KeptScratchContents(otherPage, cli::ScratchPattern(other)) != otherHeld)
        std::abort();

    cli::ForgetScratchContents(page, old);
    if (cli::KeptScratchContents(page, cli::ScratchPattern(old)))
        std::abort();
    return 0;
}
