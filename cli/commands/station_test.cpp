// test: the station test of a production line. One open, then a fixed sequence: the password
// check, the information page, a capture with a finger, the image-quality figures, the template
// count and a write/read of a scratch notepad page that is put back afterwards. With
// --provision, the module's packet size, password, address and baud rate are set as the last
// steps, each only when its own option asks for it, and only on a module that passed every
// check. A test plan may add a firmware burn (first) and a reference-finger match. A stop request
// ends the test between two module commands; a step that failed on its link runs once more.
#include "commands.h"

#include "baud_cache.h"
#include "exit_codes.h"
#include "finger_wait.h"
#include "images/image_quality.h"
#include "language.h"
#include "module_id.h"
#include "numbers.h"
#include "progress.h"
#include "station_link.h"
#include "station_optional.h"
#include "station_provision.h"
#include "station_scratch.h"
#include "station_steps.h"
#include "stop_request.h"
#include "test_plan.h"
#include "texts/fixed_number.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

// An expanded image has one byte per pixel, 256 * 288 = 73728 bytes. The packed form is half of
// that, 36864, so two pixels share a byte.
constexpr int kImageWidth = 256, kImageHeight = 288, kPackedImageBytes = 36864;

// idToWrite: --module-id and --id-page are given, which --provision may write as well.
bool ReadProvisioning(CommandContext &ctx, Provisioning &p, bool idToWrite) {
    const ParsedArgs &args = ctx.args;
    p.packetSize = args.Has("--set-packet-size");
    p.password = args.Has("--set-password");
    p.address = args.Has("--set-address");
    p.baud = args.Has("--set-baud");
    if (p.Any() ? !args.Has("--provision") : args.Has("--provision") && !idToWrite) {
        ctx.report.Fail(kExitUsage, p.Any() ? "changing the module's settings needs --provision"
                                            : "--provision needs at least one of "
                                              "--set-packet-size, --set-password, --set-address "
                                              "and --set-baud, or --module-id with --id-page");
        return false;
    }
    long long code = 0;
    if (p.packetSize) {
        if (!ctx.Integer("--set-packet-size", 0, 3, code, true))
            return false;
        p.packetSizeCode = static_cast<int>(code);
    }
    uint32_t password = 0;
    if (p.password && !ParseHex8(*args.Value("--set-password"), password)) {
        ctx.report.Fail(kExitUsage, "--set-password needs 8 hexadecimal digits");
        return false;
    }
    for (size_t i = 0; i < p.newPassword.size(); ++i)
        p.newPassword[i] = static_cast<uint8_t>(password >> (8 * i));
    if (p.address && !ParseHex8(*args.Value("--set-address"), p.newAddress)) {
        ctx.report.Fail(kExitUsage, "--set-address needs 8 hexadecimal digits");
        return false;
    }
    if (p.baud && !ParseBaudRate(*args.Value("--set-baud"), p.baudMultiple)) {
        ctx.report.Fail(kExitUsage, "--set-baud needs 9600, 19200, 38400, 57600 or 115200");
        return false;
    }
    return true;
}

constexpr const char *kPasswordStep = "password", *kInfoStep = "information page",
                     *kCaptureStep = "capture", *kQualityStep = "image quality",
                     *kCountStep = "template count";

// Captures an image and measures it; the two steps' outcomes go to steps. A link failure
// during the wait or the upload is tried once more on a link opened again.
void CaptureAndMeasure(StationLink &link, const TestPlan &plan, double timeout, StationSteps &steps,
                       Report &report) {
    Notice(Pick("请将手指放在传感器上...", "Please put your finger on the sensor..."));
    std::vector<uint8_t> image(kImageWidth * kImageHeight, 0);
    int length = 0;
    FingerWait wait;
    int r = 0;
    std::string retry;
    for (int attempt = 0; attempt < 2; ++attempt) {
        wait = WaitForFinger(link.session(), FingerWaitKind::Capture, timeout);
        r = wait.code;
        if (r == 0)
            r = link.Run([&](DeviceHandle h, unsigned a) {
                if (!link.session().serial())
                    return PSUpImage(h, a, image.data(), &length);
                // Over a serial line the upload takes seconds (about 6 at 57600 baud).
                TransferProgress progress(Pick("上传图像", "image upload"), kPackedImageBytes,
                                          TransferProgress::Way::FromModule);
                return PSUpImage(h, a, image.data(), &length);
            });
        std::string why;
        if (!TransferFault(r, link.session().serial()) || attempt == 1 || link.Stopped() ||
            !link.Reopen(why))
            break;
        retry = ResultText(r);
    }
    if (wait.stopped || r == kNotSentStopped)
        return; // not run to its end: listed as stopped
    if (r != 0) {
        steps.Fail(kCaptureStep,
                   wait.timedOut ? Pick("时限内没有手指：", "no finger within the time limit: ") +
                                       ResultText(r)
                                 : ResultText(r));
        steps.Retried(kCaptureStep, retry);
        steps.Skip(kQualityStep, Pick("没有图像", "no image"));
        return;
    }
    steps.Pass(kCaptureStep,
               Pick("图像 ", "image of ") + std::to_string(length) + Pick(" 字节", " bytes"));
    steps.Retried(kCaptureStep, retry);
    if (length == kPackedImageBytes)
        image = benchcore::ExpandPackedImage(image.data(), kPackedImageBytes);
    const benchcore::ImageQuality q =
        benchcore::MeasureImage(image.data(), kImageWidth, kImageHeight);
    report.Field("image_mean", q.mean);
    report.Field("image_spread", q.spread);
    report.Field("blank_row_share", q.blankRowShare);
    steps.Figure("image_mean", q.mean);
    steps.Figure("image_spread", q.spread);
    steps.Figure("blank_row_share", q.blankRowShare);
    const std::string text = Pick("均值 ", "mean ") + benchcore::FixedNumber(q.mean, 1) +
                             Pick("，离散度 ", ", spread ") + benchcore::FixedNumber(q.spread, 1) +
                             Pick("，空白行 ", ", blank rows ") +
                             benchcore::FixedNumber(100 * q.blankRowShare, 0) + "%";
    const bool good = q.mean >= plan.minMean && q.mean <= plan.maxMean &&
                      q.spread >= plan.minSpread && q.blankRowShare <= plan.maxBlankRowShare;
    if (good)
        steps.Pass(kQualityStep, text);
    else
        steps.Fail(kQualityStep,
                   text + Pick("（要求：", " (wanted: ") + plan.QualityText() + Pick("）", ")"));
}

// FNV-1a 64 of the plan's record, 16 hexadecimal digits: runs against the same limits share it.
std::string PlanHash(const std::string &text) {
    constexpr uint64_t kOffset = 14695981039346656037ULL, kPrime = 1099511628211ULL;
    uint64_t hash = kOffset;
    for (unsigned char c : text)
        hash = (hash ^ c) * kPrime;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(hash));
    return hex;
}

void ReadInformationPage(StationLink &link, const TestPlan &plan, StationSteps &steps,
                         results::RunRecord &record) {
    benchcore::ModuleInfo info;
    Report reading("test");
    std::string retry;
    bool read = link.session().ReadInfo(info, reading);
    std::string why;
    int code = 0;
    const bool linkFault = !read && ResultForExit(reading.exitStatus(), code) &&
                           TransferFault(code, link.session().serial());
    if (linkFault && !link.Stopped() && link.Reopen(why)) {
        retry = reading.error();
        reading = Report("test");
        read = link.session().ReadInfo(info, reading);
    }
    if (read)
        record.firmwareVersion = info.version;
    if (read && !plan.firmwareVersion.empty() && info.version != plan.firmwareVersion)
        steps.Fail(kInfoStep, Pick("软件版本 '", "software version '") + info.version +
                                  Pick("'，测试计划要求 '", "', the plan wants '") +
                                  plan.firmwareVersion + "'");
    else if (read)
        steps.Pass(kInfoStep, Pick("指纹库 ", "library of ") + std::to_string(info.capacity) +
                                  Pick(" 页，安全等级 ", " pages, level ") +
                                  std::to_string(info.securityLevel) +
                                  Pick("，地址 ", ", address ") + benchcore::AddressHex(info) +
                                  Pick("，传感器 ", ", sensor ") + info.sensor);
    else
        steps.Fail(kInfoStep, reading.error());
    steps.Retried(kInfoStep, retry);
}

void CountTemplates(StationLink &link, const TestPlan &plan, StationSteps &steps, Report &report) {
    int count = 0;
    std::string retry;
    const int r =
        link.Read([&](DeviceHandle h, unsigned a) { return PSTemplateNum(h, a, &count); }, retry);
    if (r == kNotSentStopped)
        return;
    if (r == 0) {
        steps.Figure("templates", count);
        report.Field("templates", static_cast<long long>(count));
        const std::string shown = std::to_string(count) + Pick(" 个模板", " templates");
        if (count < plan.minTemplates || (plan.maxTemplates >= 0 && count > plan.maxTemplates))
            steps.Fail(kCountStep,
                       shown + Pick("（测试计划要求 ", " (the plan wants ") +
                           std::to_string(plan.minTemplates) +
                           (plan.maxTemplates < 0
                                ? std::string(Pick(" 个或更多）", " or more)"))
                                : Pick(" 到 ", " to ") + std::to_string(plan.maxTemplates) +
                                      Pick(" 个）", ")")));
        else
            steps.Pass(kCountStep, shown);
    } else {
        steps.Fail(kCountStep, ResultText(r));
    }
    steps.Retried(kCountStep, retry);
}

} // namespace

void RunStationTest(CommandContext &ctx) {
    if (const auto it = ctx.args.repeated.find("--usb-port");
        ctx.args.Has("--watch") || (it != ctx.args.repeated.end() && it->second.size() > 1)) {
        RunStationFixtures(ctx);
        return;
    }
    long long timeout = 10, scratch = 15;
    Provisioning provisioning;
    ModuleChoice choice;
    ModuleIdOptions id;
    TestPlan plan;
    std::string planError;
    if (const std::string *file = ctx.args.Value("--plan");
        file != nullptr && !LoadTestPlan(*file, plan, planError)) {
        ctx.report.Fail(kExitFile, planError);
        return;
    }
    if (!ctx.Integer("--timeout", 1, 3600, timeout, false) ||
        !ctx.Integer("--scratch-page", 0, 15, scratch, false) ||
        !ReadModuleIdOptions(ctx.args, id, ctx.report) ||
        !ReadProvisioning(ctx, provisioning, id.page >= 0 && !id.given.empty()) ||
        !ReadModuleChoice(ctx.args, ctx.definition, choice, ctx.report) ||
        !ctx.recording.Begin(ctx.args, ctx.report))
        return;
    if (id.page == scratch) {
        ctx.report.Fail(kExitUsage, "--id-page and --scratch-page need different pages: the "
                                    "scratch page is overwritten for a moment");
        return;
    }
    const bool identify = !id.given.empty() || id.page >= 0;
    const bool writeId = ctx.args.Has("--provision") && id.page >= 0 && !id.given.empty();
    // A run cut short may have left the new address or password: the open tries them too.
    provisioning.AddAlternatives(choice);
    ctx.report.Field("plan", plan.product);
    ctx.report.Field("plan_source", plan.source);
    results::RunRecord &record = ctx.recording.record();
    record.planName = plan.product;
    record.planText = plan.Json();
    record.planHash = PlanHash(record.planText);
    if (plan.source != TestPlan{}.source)
        record.product = plan.product;
    StationSteps steps;
    std::vector<std::string> names = {kPasswordStep};
    if (identify)
        names.push_back(kModuleIdStep);
    // A burn comes first, so that every later step checks the firmware it burned.
    if (plan.burn.asked)
        names.push_back(kBurnStep);
    for (const char *step : {kInfoStep, kCaptureStep, kQualityStep})
        names.push_back(step);
    if (plan.referenceMatch.asked)
        names.push_back(kReferenceStep);
    for (const char *step : {kCountStep, kNotepadStep})
        names.push_back(step);
    std::vector<std::string> provisioningSteps = provisioning.Steps();
    if (writeId)
        provisioningSteps.insert(provisioningSteps.begin(), kWriteIdStep);
    for (const std::string &step : provisioningSteps)
        names.push_back(step);
    steps.Plan(names);
    StationLink link(choice);
    Report opening("test");
    if (!link.Open(opening)) {
        if (StopRequested())
            steps.Stop();
        else
            steps.Fail(kPasswordStep, opening.error());
        steps.Publish(ctx.report, Pick("模块未打开", "the module did not open"));
        steps.Record(ctx.recording.record());
        return;
    }
    ModuleSession &module = link.session();
    module.Describe(ctx.report);
    std::string found;
    if (module.address() != choice.address || module.password() != choice.password)
        found = module.address() != choice.address
                    ? Pick("（使用之前的设置运行写入的新地址）",
                           " (with the new address an earlier provisioning run set)")
                    : Pick("（使用之前的设置运行写入的新密码）",
                           " (with the new password an earlier provisioning run set)");
    steps.Pass(kPasswordStep, Pick("已验证：", "checked on ") + module.name() + found);
    steps.Retried(kPasswordStep, module.retried());
    const auto run = [&](auto step) {
        if (!link.Stopped())
            step();
    };
    std::string moduleId;
    bool idPageEmpty = false;
    if (identify)
        run([&] { IdentifyModule(link, id, steps, moduleId, idPageEmpty); });
    if (!moduleId.empty())
        ctx.report.Field("module_id", moduleId);
    ctx.recording.record().moduleId = moduleId;
    if (plan.burn.asked)
        run([&] { BurnFirmware(link, plan.burn, steps); });
    run([&] { ReadInformationPage(link, plan, steps, ctx.recording.record()); });
    run([&] { CaptureAndMeasure(link, plan, static_cast<double>(timeout), steps, ctx.report); });
    if (plan.referenceMatch.asked)
        run([&] {
            MatchReference(link, plan.referenceMatch, static_cast<double>(timeout), steps);
        });
    run([&] { CountTemplates(link, plan, steps, ctx.report); });
    run([&] { TestScratchPage(link, static_cast<int>(scratch), steps); });
    if (!provisioningSteps.empty() && !link.Stopped()) {
        if (!steps.Passed()) {
            for (const std::string &step : provisioningSteps)
                steps.Skip(step, Pick("模块未通过检查，不做设置",
                                      "not done on a module that failed a check"));
        } else {
            // The id first: it changes nothing the link depends on.
            if (writeId && idPageEmpty)
                WriteModuleId(link, id, steps);
            else if (writeId)
                steps.Changed(kWriteIdStep, Change::Done,
                              moduleId + " on page " + std::to_string(id.page) +
                                  " (already there)");
            if (!link.Stopped())
                Provision(link, provisioning, steps);
        }
    }
    if (link.Stopped())
        steps.Stop();
    steps.Publish(ctx.report, Pick("未执行", "not run"));
    steps.Record(ctx.recording.record());
}

} // namespace cli
