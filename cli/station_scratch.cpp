#include "station_scratch.h"

#include "language.h"
#include "scratch_recovery.h"
#include "texts/notepad_text.h"

#include <algorithm>

namespace cli {

namespace {

using Page = benchcore::NotepadPage;

std::string Hex(const Page &page) {
    std::string text = benchcore::FormatNotepadText(page);
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

int ReadPage(StationLink &link, int page, Page &out, bool cleanup = false) {
    return link.Run([&](DeviceHandle h, unsigned a) { return PSReadInfo(h, a, page, out.data()); },
                    cleanup);
}

int WritePage(StationLink &link, int page, const Page &data, bool cleanup = false) {
    return link.Run(
        [&](DeviceHandle h, unsigned a) { return PSWriteInfo(h, a, page, data.data()); }, cleanup);
}

// Writes the old contents back and reads them to be sure; one more try on a link opened again.
// Runs after a stop as well. Empty when the page holds its old contents, else why not.
std::string Restore(StationLink &link, int page, const Page &old) {
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 && !link.Reopen(why, true))
            continue;
        const int w = WritePage(link, page, old, true);
        Page check{};
        const int r = ReadPage(link, page, check, true);
        if (r == 0 && check == old)
            return "";
        why = r != 0   ? Pick("读回：", "reading it back: ") + ResultText(r)
              : w != 0 ? Pick("写入：", "writing it: ") + ResultText(w)
                       : Pick("读回的字节不同", "it reads back other bytes");
    }
    return why;
}

std::string WriteBackCommand(int page, const Page &old) {
    return "printbench-cli notepad-write --page " + std::to_string(page) + " --hex \"" + Hex(old) +
           "\"";
}

} // namespace

void TestScratchPage(StationLink &link, int page, StationSteps &steps) {
    const std::string name = Pick("第 ", "page ") + std::to_string(page) + Pick(" 页", "");
    Page old{};
    std::string retry;
    int r = link.Read(
        [&](DeviceHandle h, unsigned a) { return PSReadInfo(h, a, page, old.data()); }, retry);
    if (r == kNotSentStopped)
        return;
    if (r != 0) {
        steps.Fail(kNotepadStep,
                   Pick("读取", "reading ") + name + Pick("：", ": ") + ResultText(r));
        steps.Retried(kNotepadStep, retry);
        return;
    }
    // A run killed with its pattern on this page left the page's contents in the recovery file:
    // they go back first, and the test goes on with them as the page's contents.
    std::string recovered;
    if (const std::optional<Page> kept = KeptScratchContents(page, old)) {
        const std::string failure = Restore(link, page, *kept);
        if (!failure.empty()) {
            steps.Changed(kNotepadStep, Change::Unknown,
                          name +
                              Pick("保存着一次中断的测试留下的图样（恢复原内容失败：",
                                   " holds the pattern of an interrupted test (putting back "
                                   "its contents failed: ") +
                              failure + Pick("）；用以下命令写回：", "); write them back with: ") +
                              WriteBackCommand(page, *kept));
            return;
        }
        ForgetScratchContents(page, *kept);
        old = *kept;
        recovered = Pick("（先恢复了一次中断的测试留下的原内容）",
                         " (first put back the contents an interrupted test had left)");
    }
    const Page pattern = ScratchPattern(old);
    for (int attempt = 0;; ++attempt) {
        if (link.Stopped())
            return; // nothing written in this attempt
        KeepScratchContents(page, old);
        // From here on the pattern may be on the page, whatever the write's answer says.
        const int w = WritePage(link, page, pattern);
        Page back{};
        const int b = link.Stopped() ? kNotSentStopped : ReadPage(link, page, back);
        const bool untouched = b == 0 && back == old;
        const std::string restoreFailure = untouched ? "" : Restore(link, page, old);
        if (!restoreFailure.empty()) {
            steps.Changed(kNotepadStep, Change::Unknown,
                          name +
                              Pick("可能仍保存着测试图样（恢复原内容失败：",
                                   " may still hold the test pattern (putting back its "
                                   "contents failed: ") +
                              restoreFailure +
                              Pick("）；用以下命令写回：", "); write them back with: ") +
                              WriteBackCommand(page, old));
            steps.Retried(kNotepadStep, retry);
            return;
        }
        ForgetScratchContents(page, old);
        const std::string restored =
            (untouched ? Pick("（未改变）", " (unchanged)") : Pick("，已恢复", ", restored")) +
            recovered;
        if (w == 0 && b == 0 && back == pattern) {
            steps.Pass(kNotepadStep, name + Pick("已写入并读回", " written, read back") + restored);
            steps.Retried(kNotepadStep, retry);
            return;
        }
        if (b == kNotSentStopped) {
            steps.Skip(kNotepadStep, Pick("写入后已停止", "stopped after the write") + restored);
            return;
        }
        const bool linkFault = LinkFault(w) || LinkFault(b);
        if (linkFault && attempt == 0 && !link.Stopped()) {
            retry = LinkFault(w) ? Pick("写入：", "writing: ") + ResultText(w)
                                 : Pick("读回：", "reading back: ") + ResultText(b);
            std::string why;
            if (LinkFault(b) && !link.Reopen(why)) {
                steps.Fail(kNotepadStep, name + Pick("：模块已不在：", ": the module is gone: ") +
                                             why + restored);
                return;
            }
            continue;
        }
        steps.Fail(kNotepadStep,
                   (w != 0 ? Pick("写入", "writing ") + name + Pick("：", ": ") + ResultText(w)
                    : b != 0
                        ? Pick("读回", "reading ") + name + Pick("：", " back: ") + ResultText(b)
                        : name + Pick("读回的内容不同", " read back differs")) +
                       restored);
        steps.Retried(kNotepadStep, retry);
        return;
    }
}

} // namespace cli
