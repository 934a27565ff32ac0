#include "station_optional.h"

#include "finger_wait.h"
#include "firmware_image.h"
#include "language.h"
#include "progress.h"
#include "sha256.h"

#include <vector>

namespace cli {

namespace {

constexpr int kFlashFailed = PS_BURN_FLASH_FAILED; // the module's flash write failed part-way
// Over USB and UDisk a data block the link did not deliver; the module burns only a whole image.
constexpr int kBlockNotDelivered = PS_CANNOT_RECEIVE_DATA;
constexpr size_t kShownDigestDigits = 12;
constexpr int kLiveBuffer = 1, kReferenceBuffer = 2;

int BurnOnce(StationLink &link, const TestPlan::Burn &burn) {
    std::vector<uint8_t> image = burn.image;
    const bool serial = link.session().serial();
    if (serial)
        image.resize(kSerialFirmwareBytes, 0);
    return link.Run([&](DeviceHandle h, unsigned a) {
        if (!serial)
            return PSBurnCode(h, a, static_cast<int>(burn.mode), image.data(),
                              static_cast<int>(image.size()));
        // A serial burn streams its 65,792 bytes in data packets: seconds at any line speed.
        TransferProgress progress(Pick("烧写固件", "burning"), static_cast<long long>(image.size()),
                                  TransferProgress::Way::ToModule);
        return PSBurnCode(h, a, static_cast<int>(burn.mode), image.data(),
                          static_cast<int>(image.size()));
    });
}

} // namespace

void BurnFirmware(StationLink &link, const TestPlan::Burn &burn, StationSteps &steps) {
    const std::string what = Pick("固件 ", "firmware of ") + std::to_string(burn.image.size()) +
                             Pick(" 字节，SHA-256 ", " bytes, SHA-256 ") +
                             burn.sha256.substr(0, kShownDigestDigits) + "…";
    int r = BurnOnce(link, burn);
    std::string retry, why;
    const bool serial = link.session().serial();
    const bool blockLost = !serial && r == kBlockNotDelivered;
    if ((TransferFault(r, serial) || blockLost) && !link.Stopped()) {
        retry = ResultText(r);
        r = link.Reopen(why) ? BurnOnce(link, burn) : r;
    }
    if (r == kNotSentStopped)
        return; // not burned: listed as stopped
    if (r == 0) {
        steps.Changed(kBurnStep, Change::Done, what + Pick(" 已烧写", " burned"));
    } else if (TransferFault(r, link.session().serial()) || r == kFlashFailed) {
        steps.Changed(kBurnStep, Change::Unknown,
                      what + Pick("：烧写结果未知（", ": the burn's outcome is not known (") +
                          ResultText(r) + (why.empty() ? "" : "; " + why) +
                          Pick("），模块无法报告其固件以供核对；请再次运行同一命令，重新烧写",
                               "), and the module cannot report its firmware to check it; run "
                               "the same command again to burn it anew"));
    } else {
        steps.Changed(kBurnStep, Change::NotDone,
                      what + Pick("：模块拒绝烧写：", ": the module refused it: ") + ResultText(r));
    }
    steps.Retried(kBurnStep, retry);
}

void MatchReference(StationLink &link, const TestPlan::ReferenceMatch &reference, double timeout,
                    StationSteps &steps) {
    Notice(Pick("请将参考手指放在传感器上...", "Please put the reference finger on the sensor..."));
    const std::string against =
        reference.page >= 0
            ? Pick("第 ", "page ") + std::to_string(reference.page) + Pick(" 页", "")
            : Pick("参考模板 ", "reference template ") + reference.templateFile;
    int r = 0, score = 0;
    FingerWait wait;
    std::string stage, retry;
    // One try: the finger, its features, the reference, the comparison. Nothing of it is kept
    // on the module, so a link failure runs all of it once more on a link opened again.
    const auto attempt = [&] {
        wait = WaitForFinger(link.session(), FingerWaitKind::Identify, timeout);
        stage = Pick("采集手指", "capturing the finger");
        if ((r = wait.code) != 0)
            return;
        stage = Pick("提取特征", "extracting its features");
        if ((r = link.Run(
                 [](DeviceHandle h, unsigned a) { return PSGenChar(h, a, kLiveBuffer); })) != 0)
            return;
        stage = Pick("载入", "loading ") + against;
        r = link.Run([&](DeviceHandle h, unsigned a) {
            if (reference.page >= 0)
                return PSLoadChar(h, a, kReferenceBuffer, static_cast<int>(reference.page));
            return PSDownChar(h, a, kReferenceBuffer, reference.templateBytes.data(),
                              static_cast<int>(reference.templateBytes.size()));
        });
        if (r != 0)
            return;
        stage = Pick("比对", "comparing");
        r = link.Run([&](DeviceHandle h, unsigned a) { return PSMatch(h, a, &score); });
    };
    attempt();
    std::string why;
    if (TransferFault(r, link.session().serial()) && !wait.stopped && !link.Stopped() &&
        link.Reopen(why)) {
        retry = stage + ": " + ResultText(r);
        score = 0;
        attempt();
    }
    if (wait.stopped || r == kNotSentStopped)
        return;
    const std::string wanted = Pick("（要求至少 ", " (the plan wants at least ") +
                               std::to_string(reference.minScore) + Pick("）", ")");
    constexpr int kNotMatched = PS_NO_MATCH;
    if (r == 0 || r == kNotMatched) {
        const std::string shown = Pick("与", "against ") + against +
                                  Pick(" 比对得分 ", ", score ") + std::to_string(score);
        steps.Figure("reference_score", score);
        if (r == 0 && score >= reference.minScore)
            steps.Pass(kReferenceStep, shown);
        else
            steps.Fail(kReferenceStep, shown + wanted);
    } else if (wait.timedOut) {
        steps.Fail(kReferenceStep,
                   Pick("时限内没有手指：", "no finger within the time limit: ") + ResultText(r));
    } else {
        steps.Fail(kReferenceStep, stage + ": " + ResultText(r));
    }
    steps.Retried(kReferenceStep, retry);
}

} // namespace cli
