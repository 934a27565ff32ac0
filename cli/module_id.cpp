#include "module_id.h"

#include "language.h"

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
        steps.Pass(kModuleIdStep, id + Pick("（命令行给出）", " (given)"));
        return;
    }
    const std::string where = Pick("第 ", "page ") + std::to_string(options.page) + Pick(" 页", "");
    Page page{};
    std::string retry;
    const int r = ReadIdPage(link, options.page, page, retry);
    if (r == kNotSentStopped)
        return;
    if (r != 0) {
        steps.Fail(kModuleIdStep,
                   Pick("读取", "reading ") + where + Pick("：", ": ") + ResultText(r));
    } else if (Empty(page)) {
        if (options.given.empty()) {
            steps.Fail(kModuleIdStep,
                       where + Pick("没有模块编号（用 --module-id 和 --provision 写入）",
                                    " holds no module id (give --module-id with "
                                    "--provision to write one)"));
        } else {
            writeLater = true;
            steps.Pass(kModuleIdStep, id + Pick("（命令行给出；", " (given; ") + where +
                                          Pick("尚无编号）", " holds none yet)"));
        }
    } else if (const std::string kept = IdOnPage(page); !ValidModuleId(kept)) {
        steps.Fail(kModuleIdStep, where +
                                      Pick("没有有效的模块编号：", " holds no valid module id: ") +
                                      benchcore::FormatNotepadText(page));
    } else if (!options.given.empty() && kept != options.given) {
        // A label on the wrong module, or the wrong module in the fixture: the run belongs to
        // the module the fixture holds.
        id = kept;
        steps.Fail(kModuleIdStep, ChineseLocale() ? "模块的" + where + "保存的编号是 " + kept +
                                                        "，不是 " + options.given
                                                  : "the module keeps the id " + kept + " on " +
                                                        where + ", not " + options.given);
    } else {
        id = kept;
        steps.Pass(kModuleIdStep,
                   id + Pick("（", " (") +
                       (options.given.empty() ? Pick("读自", "from ")
                                              : Pick("命令行给出，位于", "given, on ")) +
                       where + Pick("）", ")"));
    }
    steps.Retried(kModuleIdStep, retry);
}

void WriteModuleId(StationLink &link, const ModuleIdOptions &options, StationSteps &steps) {
    const Page wanted = PageOf(options.given);
    const std::string where = Pick("第 ", "page ") + std::to_string(options.page) + Pick(" 页", "");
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
            steps.Changed(kWriteIdStep, Change::Done,
                          options.given + Pick(" 已写入", " on ") + where);
            break;
        }
        if (r != 0) {
            steps.Changed(kWriteIdStep, Change::Unknown,
                          Pick("写入的应答：", "the write's answer: ") + ResultText(w) +
                              Pick("；读回", "; reading ") + where + Pick("：", " back: ") +
                              ResultText(r) +
                              Pick("；请再次运行同一命令：该页要么为空，要么已有编号",
                                   "; run the same command again: it finds the page empty or "
                                   "with the id"));
            break;
        }
        if (LinkFault(w) && attempt == 0 && Empty(back)) {
            retry = ResultText(w);
            continue;
        }
        steps.Changed(kWriteIdStep, Change::NotDone,
                      (w != 0 ? Pick("写入", "writing ") + where + Pick("：", ": ") + ResultText(w)
                              : where + Pick("读回的字节不同：", " reads back other bytes: ") +
                                    benchcore::FormatNotepadText(back)));
        break;
    }
    steps.Retried(kWriteIdStep, retry);
}

} // namespace cli
