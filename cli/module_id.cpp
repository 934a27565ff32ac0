#include "module_id.h"

#include "exit_codes.h"
#include "option_values.h"
#include "texts/notepad_text.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

using Page = benchcore::NotepadPage;
constexpr uint8_t kFirstPrintable = 0x20, kLastPrintable = 0x7E;
constexpr uint8_t kErasedFlash = 0xFF;

// An unwritten page: all zero (as shipped) or all FF (erased flash).
bool Empty(const Page &page) {
    return std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; }) ||
           std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == kErasedFlash; });
}

// The id on the page: its bytes up to the first zero byte.
std::string IdOnPage(const Page &page) {
    const auto end = std::find(page.begin(), page.end(), 0);
    return std::string(page.begin(), end);
}

Page PageOf(const std::string &id) {
    Page page{};
    std::copy(id.begin(), id.end(), page.begin());
    return page;
}

int ReadIdPage(StationLink &link, int page, Page &out, std::string &retry) {
    return link.Read([&](DeviceHandle h, unsigned a) { return PSReadInfo(h, a, page, out.data()); },
                     retry);
}

// One line of standard input, at most one more byte than an id may have.
bool ReadIdLine(std::string &line) {
    line.clear();
    for (int c; (c = std::getchar()) != EOF && c != '\n';) {
        if (line.size() > kMaxModuleIdLength)
            return true; // too long: refused by the caller
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back(); // a scanner that ends its line with CR LF
    return true;
}

} // namespace

bool ValidModuleId(const std::string &id) {
    if (id.empty() || id.size() > kMaxModuleIdLength || id.front() == ' ' || id.back() == ' ')
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        const auto b = static_cast<uint8_t>(c);
        return b >= kFirstPrintable && b <= kLastPrintable;
    });
}

bool ReadModuleIdOptions(const ParsedArgs &args, ModuleIdOptions &options, Report &report) {
    if (const std::string *given = args.Value("--module-id")) {
        options.given = *given;
        if (*given == "-")
            ReadIdLine(options.given);
        if (!ValidModuleId(options.given)) {
            report.Fail(kExitUsage, "--module-id needs 1 to 32 printable ASCII characters "
                                    "without a blank at either end" +
                                        std::string(*given == "-" ? " (read from standard "
                                                                    "input)"
                                                                  : ""));
            return false;
        }
    }
    long long page = -1;
    if (!IntegerOption(args, "--id-page", 0, 15, page, false, report))
        return false;
    options.page = static_cast<int>(page);
    return true;
}

void IdentifyModule(StationLink &link, const ModuleIdOptions &options, StationSteps &steps,
                    std::string &id, bool &writeLater) {
    id = options.given;
    writeLater = false;
    if (options.page < 0) {
        steps.Pass(kModuleIdStep, id + " (given)");
        return;
    }
    const std::string where = "page " + std::to_string(options.page);
    Page page{};
    std::string retry;
    const int r = ReadIdPage(link, options.page, page, retry);
    if (r == kNotSentStopped)
        return;
    if (r != 0) {
        steps.Fail(kModuleIdStep, "reading " + where + ": " + ResultText(r));
    } else if (Empty(page)) {
        if (options.given.empty()) {
            steps.Fail(kModuleIdStep, where + " holds no module id (give --module-id with "
                                              "--provision to write one)");
        } else {
            writeLater = true;
            steps.Pass(kModuleIdStep, id + " (given; " + where + " holds none yet)");
        }
    } else if (const std::string kept = IdOnPage(page); !ValidModuleId(kept)) {
        steps.Fail(kModuleIdStep,
                   where + " holds no valid module id: " + benchcore::FormatNotepadText(page));
    } else if (!options.given.empty() && kept != options.given) {
        // A label on the wrong module, or the wrong module in the fixture: the run belongs to
        // the module the fixture holds.
        id = kept;
        steps.Fail(kModuleIdStep,
                   "the module keeps the id " + kept + " on " + where + ", not " + options.given);
    } else {
        id = kept;
        steps.Pass(kModuleIdStep,
                   id + " (" + (options.given.empty() ? "from " : "given, on ") + where + ")");
    }
    steps.Retried(kModuleIdStep, retry);
}

void WriteModuleId(StationLink &link, const ModuleIdOptions &options, StationSteps &steps) {
    const Page wanted = PageOf(options.given);
    const std::string where = "page " + std::to_string(options.page);
    std::string retry;
    for (int attempt = 0;; ++attempt) {
        const int w = link.Run([&](DeviceHandle h, unsigned a) {
            return PSWriteInfo(h, a, options.page, wanted.data());
        });
        if (w == kNotSentStopped)
            return;
        Page back{};
        std::string readRetry;
        const int r =
            link.Stopped() ? kNotSentStopped : ReadIdPage(link, options.page, back, readRetry);
        if (r == 0 && back == wanted) {
            steps.Changed(kWriteIdStep, Change::Done, options.given + " on " + where);
            break;
        }
        if (r != 0) {
            steps.Changed(kWriteIdStep, Change::Unknown,
                          "the write's answer: " + ResultText(w) + "; reading " + where +
                              " back: " + ResultText(r) +
                              "; run the same command again: it finds the page empty or with "
                              "the id");
            break;
        }
        if (LinkFault(w) && attempt == 0 && Empty(back)) {
            retry = ResultText(w);
            continue;
        }
        steps.Changed(
            kWriteIdStep, Change::NotDone,
            (w != 0 ? "writing " + where + ": " + ResultText(w)
                    : where + " reads back other bytes: " + benchcore::FormatNotepadText(back)));
        break;
    }
    steps.Retried(kWriteIdStep, retry);
}

} // namespace cli
