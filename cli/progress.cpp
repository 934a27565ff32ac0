#include "progress.h"

#include "texts/fixed_number.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// The data bytes of a traced frame going the given way: "<" is received, ">" sent; the frame
// bytes follow the link name. Data packets (identifiers 02 and 08) carry length - 2 bytes.
long long DataBytesOfLine(const std::string &line, char direction) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size() && words.size() < 12) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // time, direction, link, then frame bytes 0..8 (header, address, identifier, length).
    // Lines of other kinds (a bulk transfer, noise, a timeout) have a word after the link.
    if (words.size() < 12 || words[1].size() != 1 || words[1][0] != direction || words[3] != "EF" ||
        words[4] != "01")
        return 0;
    auto byte = [&](size_t i) { return std::strtol(words[3 + i].c_str(), nullptr, 16); };
    const long id = byte(6);
    if (id != 0x02 && id != 0x08)
        return 0;
    const long length = byte(7) << 8 | byte(8);
    return length > 2 ? length - 2 : 0;
}

} // namespace

// A total of zero or less becomes 1, because Draw divides by it. The first Set(0) shows the line
// before any work is done.
ProgressMeter::ProgressMeter(std::string label, long long total, std::string unit)
    : label_(std::move(label)), unit_(std::move(unit)), total_(total > 0 ? total : 1),
      shown_(Shown()), start_(std::chrono::steady_clock::now()) {
    Set(0);
}

ProgressMeter::~ProgressMeter() {
    Finish();
}

bool ProgressMeter::Shown() {
    return ::isatty(STDERR_FILENO) == 1;
}

void ProgressMeter::Set(long long done) {
    if (!shown_)
        return;
    std::lock_guard lock(mutex_);
    if (finished_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw and any count that reaches the total skip the time limit, so that the line
    // does not stay short of 100%.
    if (drawn_ && done < total_ && now - lastDraw_ < kRedrawEvery)
        return;
    lastDraw_ = now;
    Draw(done);
}

void ProgressMeter::Draw(long long done) {
    if (done > total_)
        done = total_;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0.05 ? static_cast<double>(done) / seconds : 0.0;
    // "\r" goes back to the line's start and "\033[K" clears what a longer line left.
    std::fprintf(stderr, "\r%s: %lld/%lld %s (%lld%%), %s %s/s\033[K", label_.c_str(), done, total_,
                 unit_.c_str(), done * 100 / total_, benchcore::FixedNumber(rate, 1).c_str(),
                 unit_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

// Once finished_ is set, later calls of Set draw nothing, and a second Finish adds no second line
// break.
void ProgressMeter::Finish() {
    if (!shown_)
        return;
    std::lock_guard lock(mutex_);
    if (finished_)
        return;
    finished_ = true;
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

TransferProgress::TransferProgress(std::string label, long long totalBytes, Way way)
    : meter_(std::move(label), totalBytes, "bytes"), way_(way) {
    if (!ProgressMeter::Shown())
        return;
    const char *trace = std::getenv("VANTOR_TRACE");
    if (trace != nullptr && *trace != '\0') {
        tracePath_ = trace;
        struct stat info {};
        // Frames already in the user's file belong to earlier work, so counting starts at its
        // present end; a file not yet there starts at 0.
        if (::stat(trace, &info) == 0)
            offset_ = info.st_size;
    } else {
        const char *folder = std::getenv("TMPDIR");
        std::string path =
            std::string(folder && *folder ? folder : "/tmp") + "/printbench-cli-frames.XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0)
            return; // no meter rather than no transfer
        ::close(fd);
        tracePath_ = path;
        ownTrace_ = true;
        ::setenv("VANTOR_TRACE", tracePath_.c_str(), 1);
    }
    watcher_ = std::thread([this] { Watch(); });
}

// The join comes first: the thread uses offset_, partial_ and done_ without a lock, so they may be
// touched here only after it has ended. The extra count then picks up frames written since its
// last poll.
TransferProgress::~TransferProgress() {
    if (watcher_.joinable()) {
        stop_ = true;
        watcher_.join();
        meter_.Set(done_ + CountNewBytes());
    }
    if (ownTrace_) {
        ::unsetenv("VANTOR_TRACE");
        ::unlink(tracePath_.c_str());
    }
    meter_.Finish();
}

void TransferProgress::Watch() {
    while (!stop_) {
        done_ += CountNewBytes();
        meter_.Set(done_);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Reads from offset_ to the present end of the file. A line whose end is not written yet waits in
// partial_ for the next call, so a frame is neither lost nor counted twice. A file that cannot be
// opened counts as nothing new.
long long TransferProgress::CountNewBytes() {
    const int fd = ::open(tracePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    long long bytes = 0;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, offset_);
        if (n <= 0)
            break;
        offset_ += n;
        partial_.append(chunk, static_cast<size_t>(n));
        size_t end;
        while ((end = partial_.find('\n')) != std::string::npos) {
            bytes += DataBytesOfLine(partial_.substr(0, end), way_ == Way::FromModule ? '<' : '>');
            partial_.erase(0, end + 1);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace cli
