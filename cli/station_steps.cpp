#include "station_steps.h"

#include "exit_codes.h"
#include "language.h"

#include <algorithm>

namespace cli {

namespace {

constexpr size_t kNameColumn = 17; // the longest step name, so that the details line up

} // namespace

// The step's name for people: the JSON keeps the English name as the step's key.
std::string StepTitle(const std::string &step) {
    static const std::pair<const char *, const char *> kChinese[] = {
        {"password", "密码"},
        {"module id", "模块编号"},
        {"information page", "信息页"},
        {"capture", "采集图像"},
        {"image quality", "图像质量"},
        {"template count", "模板数"},
        {"notepad", "记事本"},
        {"burn", "烧写固件"},
        {"reference match", "参考手指比对"},
        {"write module id", "写入模块编号"},
        {"set packet size", "设置包大小"},
        {"set password", "设置密码"},
        {"set address", "设置地址"},
        {"set baud", "设置波特率"},
    };
    if (ChineseLocale())
        for (auto [english, chinese] : kChinese)
            if (step == english)
                return chinese;
    return step;
}

std::string ResultWord(const std::string &result) {
    if (!ChineseLocale())
        return result;
    return result == "PASS"      ? "通过"
           : result == "FAIL"    ? "失败"
           : result == "SKIP"    ? "跳过"
           : result == "STOPPED" ? "已停止"
           : result == "ERROR"   ? "错误"
                                 : "未知";
}

namespace {

// Steps for people: their titles, joined.
std::string List(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &name : names)
        out += (out.empty() ? "" : Pick("、", ", ")) + StepTitle(name);
    return out;
}

// A text's width on a terminal: a CJK character takes two columns.
size_t Columns(const std::string &text) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        columns += length >= 3 ? 2 : 1;
        i += length;
    }
    return columns;
}

} // namespace

void StationSteps::Pass(std::string step, std::string detail) {
    Add("PASS", std::move(step), std::move(detail));
}

void StationSteps::Fail(std::string step, std::string detail) {
    ++failures_;
    Add("FAIL", std::move(step), std::move(detail));
}

void StationSteps::Skip(std::string step, std::string why) {
    Add("SKIP", std::move(step), std::move(why));
}

void StationSteps::Changed(std::string step, Change state, std::string detail) {
    switch (state) {
    case Change::Done: Add("PASS", std::move(step), std::move(detail), "done"); break;
    case Change::NotDone:
        ++failures_;
        Add("FAIL", std::move(step), std::move(detail), "not done");
        break;
    case Change::Unknown:
        ++unknown_;
        Add("UNKNOWN", std::move(step), std::move(detail), "unknown");
        break;
    }
}

void StationSteps::Retried(const std::string &step, std::string what) {
    for (Step &s : steps_)
        if (s.name == step)
            s.retry = std::move(what);
}

bool StationSteps::Ran(const std::string &step) const {
    return std::any_of(steps_.begin(), steps_.end(), [&](const Step &s) { return s.name == step; });
}

void StationSteps::Figure(std::string name, double value) {
    pendingFigures_.push_back({std::move(name), value});
}

void StationSteps::Add(const char *result, std::string step, std::string detail,
                       std::string state) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lastEnd_).count();
    lastEnd_ = now;
    steps_.push_back({result,
                      std::move(step),
                      std::move(detail),
                      std::move(state),
                      {},
                      ms,
                      std::move(pendingFigures_)});
    pendingFigures_.clear();
}

void StationSteps::Record(results::RunRecord &record) const {
    record.steps.clear();
    for (const Step &step : steps_) {
        // The record's state is the result; a change says in its detail where it stands.
        std::string detail = step.state.empty() ? step.detail : step.state + ": " + step.detail;
        if (!step.retry.empty())
            detail += " (retried once after " + step.retry + ")";
        record.steps.push_back({step.name, step.result, detail, step.durationMs, step.figures});
    }
}

void StationSteps::Publish(Report &report, const std::string &notRun) const {
    // Steps run in the plan's order, so the ones that never ran come after the last that did.
    std::vector<Step> ordered = steps_;
    for (const std::string &name : plan_)
        if (!Ran(name))
            ordered.push_back(
                {"SKIP",
                 name,
                 stopped_ ? Pick("未执行：测试已停止", "not run: the test was stopped") : notRun,
                 {},
                 {},
                 0,
                 {}});

    Report::TextObjects list;
    std::vector<std::string> failed, unknown;
    for (const Step &step : ordered) {
        std::string detail = step.detail;
        if (!step.retry.empty())
            detail +=
                Pick("（", " (retried once after ") + step.retry + Pick(" 后重试了一次）", ")");
        std::string name = StepTitle(step.name);
        name.append(kNameColumn > Columns(name) ? kNameColumn - Columns(name) : 0, ' ');
        std::string result = ResultWord(step.result);
        if (ChineseLocale())
            result.append(4 - std::min<size_t>(4, Columns(result)), ' ');
        report.Line(result + "  " + name + " " + detail);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"step", step.name}, {"result", step.result}, {"detail", step.detail}};
        if (!step.state.empty())
            fields.emplace_back("state", step.state);
        if (!step.retry.empty())
            fields.emplace_back("retry", step.retry);
        list.push_back(std::move(fields));
        if (step.result == "FAIL")
            failed.push_back(step.name);
        if (step.result == "UNKNOWN")
            unknown.push_back(step.name);
    }
    const std::string total = std::to_string(ordered.size());
    const char *verdict = stopped_           ? "STOPPED"
                          : !unknown.empty() ? "UNKNOWN"
                          : !failed.empty()  ? "FAIL"
                                             : "PASS";
    report.Field("verdict", std::string(verdict));
    report.Field("steps", list);
    if (!unknown.empty())
        report.Field("unknown", unknown);
    const std::string unsure =
        unknown.empty()
            ? ""
            : Pick("；不确定模块是否已执行：", "; not known whether the module took it: ") +
                  List(unknown) +
                  Pick("（见该步骤；请再次运行同一命令）",
                       " (see the step; run the same command again)");
    // "2 of 7 steps: " / "7 步中 2 步："
    const auto share = [&](size_t n) {
        return ChineseLocale() ? total + " 步中 " + std::to_string(n) + " 步："
                               : std::to_string(n) + " of " + total + " steps: ";
    };
    if (stopped_) {
        report.Line(Pick("已停止  未完成", "STOPPED  before the end") + unsure);
        report.Fail(kExitInterrupted, Pick("已停止", "stopped") + unsure);
    } else if (!unknown.empty()) {
        report.Line(Pick("未知  ", "UNKNOWN  ") + share(unknown.size()) + List(unknown) +
                    (failed.empty() ? "" : Pick("；失败：", "; failed: ") + List(failed)));
        report.Fail(
            kExitStateUnknown,
            Pick("站测试后模块状态未知：", "station test left the module's state unknown: ") +
                List(unknown) + Pick("；请再次运行同一命令", "; run the same command again"));
    } else if (!failed.empty()) {
        report.Line(Pick("失败  ", "FAIL  ") + share(failed.size()) + List(failed));
        report.Fail(kExitTestFailed, Pick("站测试失败：", "station test failed: ") + List(failed));
    } else {
        report.Line(Pick("通过  全部 ", "PASS  all ") + total + Pick(" 步", " steps"));
    }
}

} // namespace cli
