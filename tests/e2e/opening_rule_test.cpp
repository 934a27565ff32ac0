// The module-opening rule that the program and the CLI share, against the virtual module as its
// own process: the order of link kinds and rates, the texts it reports, the password check's
// outcomes, and a stop asked for at each rate, which leaves no link open behind it.
#include "vmodule_process.h"

#include "opening/module_opening.h"
#include "opening/opening_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCom = 6;
constexpr uint32_t kDefaultPassword = 0x5A3C9E71;
// A module at this address stays silent to the default one: every rate goes unanswered.
constexpr const char *kOtherAddress = "12345678";

benchcore::OpeningRequest SerialRequest() {
    benchcore::OpeningRequest request;
    request.deviceType = PS_DEVICE_SERIAL;
    request.com = kCom;
    request.passwords = {benchcore::PasswordBytes(kDefaultPassword)};
    return request;
}

// Every step's English text, in order.
struct StepLog {
    std::vector<std::string> texts;
    benchcore::OpeningControl control() {
        benchcore::OpeningControl control;
        control.progress = [this](const benchcore::OpeningStep &step) {
            texts.push_back(benchcore::OpeningStepText(step, false));
        };
        return control;
    }
};

std::string Trying(int multiple) {
    return "Trying COM" + std::to_string(kCom) + " at " + std::to_string(9600 * multiple) +
           " baud...";
}

// The port opens at once: no link of the rule holds it.
void ExpectPortFree() {
    DeviceHandle handle = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, kCom, 6, 2, 0), 0);
    PSCloseDeviceEx(handle);
}

VModuleProcess::Config SerialOnly(std::vector<std::string> arguments) {
    VModuleProcess::Config config;
    config.usb = false;
    config.extraArguments = std::move(arguments);
    return config;
}

} // namespace

TEST(OpeningRule, SerialRatesInTrialOrderUntilOneAnswers) {
    VModuleProcess module(SerialOnly({"--baud", "2"}));
    module.exportTo(kCom);
    StepLog log;
    const benchcore::OpeningResult result =
        benchcore::OpenModuleLink(SerialRequest(), log.control());
    ASSERT_EQ(result.outcome, benchcore::OpeningOutcome::Opened);
    EXPECT_EQ(result.baudMultiple, 2);
    EXPECT_EQ(result.lastOpenedMultiple, 2);
    EXPECT_EQ(result.silentRates, (std::vector<int>{6, 12, 4}));
    EXPECT_EQ(log.texts, (std::vector<std::string>{Trying(6), Trying(12), Trying(4), Trying(2)}));
    unsigned char random[4];
    EXPECT_EQ(PSGetRandomData(result.handle, 0xFFFFFFFF, random), 0);
    PSCloseDeviceEx(result.handle);
}

TEST(OpeningRule, ARefusedPasswordIsToldApartFromSilence) {
    VModuleProcess refusing(SerialOnly({"--password", "01020304"}));
    refusing.exportTo(kCom);
    // As the program asks: every rate is tried, and the refusal at 57600 is what is reported.
    benchcore::OpeningResult result = benchcore::OpenModuleLink(SerialRequest(), {});
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::Refused);
    EXPECT_EQ(result.code, PS_WRONG_PASSWORD);
    EXPECT_EQ(result.baudMultiple, 6);
    EXPECT_EQ(result.silentRates, (std::vector<int>{12, 4, 2, 1}));
    // As the CLI asks: the refusal ends the trial.
    benchcore::OpeningRequest stopping = SerialRequest();
    stopping.stopAtAnswer = true;
    StepLog log;
    result = benchcore::OpenModuleLink(stopping, log.control());
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::Refused);
    EXPECT_EQ(log.texts, std::vector<std::string>{Trying(6)});
    // A second password that the module takes.
    stopping.passwords.push_back(benchcore::PasswordBytes(0x01020304));
    result = benchcore::OpenModuleLink(stopping, {});
    ASSERT_EQ(result.outcome, benchcore::OpeningOutcome::Opened);
    EXPECT_EQ(result.password, benchcore::PasswordBytes(0x01020304));
    PSCloseDeviceEx(result.handle);
    refusing.stop();

    VModuleProcess silent(SerialOnly({"--address", kOtherAddress, "--baud", "12"}));
    silent.exportTo(kCom);
    benchcore::OpeningRequest twoRates = SerialRequest();
    twoRates.baudMultiples = {12, 6};
    result = benchcore::OpenModuleLink(twoRates, {});
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::NoAnswer);
    EXPECT_FALSE(result.lastOpenFailed);
    EXPECT_EQ(result.systemError, 0);
    EXPECT_EQ(result.silentRates, (std::vector<int>{12, 6}));
    ExpectPortFree();
}

TEST(OpeningRule, APortThatDoesNotOpen) {
    ::setenv(("VANTOR_COM" + std::to_string(kCom)).c_str(), "/nonexistent/tty", 1);
    StepLog log;
    benchcore::OpeningResult result = benchcore::OpenModuleLink(SerialRequest(), log.control());
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::OpenFailed);
    EXPECT_EQ(result.lastOpenedMultiple, 0);
    EXPECT_EQ(log.texts.size(), 5u); // the program tries every rate
    // The cause, kept on the rule's thread right after the open, for the caller to name.
    EXPECT_TRUE(result.lastOpenFailed);
    EXPECT_EQ(result.systemError, ENOENT);
    EXPECT_NE(result.errorText.find("/nonexistent/tty"), std::string::npos) << result.errorText;
    benchcore::OpeningRequest stopping = SerialRequest();
    stopping.stopAtOpenFailure = true;
    log.texts.clear();
    result = benchcore::OpenModuleLink(stopping, log.control());
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::OpenFailed);
    EXPECT_EQ(log.texts, std::vector<std::string>{Trying(6)});
}

// A stop asked for while a rate is tried ends the trial before the next one, wherever it comes.
class StopAtRate : public ::testing::TestWithParam<int> {};

TEST_P(StopAtRate, EndsBeforeTheNextAttemptWithNoLinkOpen) {
    const int stopAt = GetParam();
    VModuleProcess module(SerialOnly({"--address", kOtherAddress}));
    module.exportTo(kCom);
    std::atomic<bool> stop{false};
    std::vector<int> tried;
    benchcore::OpeningControl control;
    control.cancelled = [&] { return stop.load(); };
    control.progress = [&](const benchcore::OpeningStep &step) {
        tried.push_back(step.baudMultiple);
        if (step.baudMultiple == stopAt)
            stop = true;
    };
    const benchcore::OpeningResult result = benchcore::OpenModuleLink(SerialRequest(), control);
    EXPECT_EQ(result.outcome, benchcore::OpeningOutcome::Cancelled);
    EXPECT_EQ(result.handle, nullptr);
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.back(), stopAt);
    std::vector<int> expected;
    for (int multiple : benchcore::kBaudTrialOrder) {
        expected.push_back(multiple);
        if (multiple == stopAt)
            break;
    }
    EXPECT_EQ(tried, expected);
    ExpectPortFree();
}

INSTANTIATE_TEST_SUITE_P(EachRate, StopAtRate, ::testing::ValuesIn(benchcore::kBaudTrialOrder));

TEST(OpeningRule, KindsInTheOrderUsbUDiskSerial) {
    VModuleProcess::Config config;
    config.udisk = true;
    VModuleProcess module(config);
    struct Case {
        bool usb, udisk;
        int start, kind;
        std::vector<std::string> steps;
    };
    const std::string usb = "Looking for USB modules...", udisk = "Looking for UDisk modules...";
    const Case cases[] = {
        {true, true, PS_DEVICE_USB, PS_DEVICE_USB, {usb}},
        {false, true, PS_DEVICE_USB, PS_DEVICE_UDISK, {usb, udisk}},
        {false, false, PS_DEVICE_USB, PS_DEVICE_SERIAL, {usb, udisk}},
        // The kind only moves on: a start at UDisk never becomes USB.
        {true, false, PS_DEVICE_UDISK, PS_DEVICE_SERIAL, {udisk}},
        {true, true, PS_DEVICE_SERIAL, PS_DEVICE_SERIAL, {}},
    };
    for (const Case &c : cases) {
        ::setenv("VANTOR_VIRTUAL_USB", c.usb ? module.usbPath().c_str() : "", 1);
        ::setenv("VANTOR_VIRTUAL_UDISK", c.udisk ? module.udiskPath().c_str() : "", 1);
        StepLog log;
        const benchcore::KindFound found = benchcore::FindModuleKind(c.start, log.control());
        EXPECT_EQ(found.deviceType, c.kind) << c.usb << c.udisk << c.start;
        EXPECT_FALSE(found.cancelled);
        EXPECT_EQ(log.texts, c.steps);
    }
    benchcore::OpeningControl stopped;
    stopped.cancelled = [] { return true; };
    EXPECT_TRUE(benchcore::FindModuleKind(PS_DEVICE_USB, stopped).cancelled);

    // A USB module: one open, its own text, and its name.
    ::setenv("VANTOR_VIRTUAL_USB", module.usbPath().c_str(), 1);
    benchcore::OpeningRequest request;
    request.passwords = {benchcore::PasswordBytes(kDefaultPassword)};
    StepLog log;
    const benchcore::OpeningResult result = benchcore::OpenModuleLink(request, log.control());
    ASSERT_EQ(result.outcome, benchcore::OpeningOutcome::Opened);
    EXPECT_EQ(log.texts, std::vector<std::string>{"Opening USB_No.0..."});
    PSCloseDeviceEx(result.handle);
}

TEST(OpeningRule, AMalformedAnswerIsTriedOnceMoreWhenAsked) {
    VModuleProcess module(SerialOnly({}));
    module.exportTo(kCom);
    ASSERT_EQ(module.control("fault checksum").rfind("ok", 0), 0u);
    benchcore::OpeningRequest request = SerialRequest();
    request.retryMalformed = true;
    StepLog log;
    const benchcore::OpeningResult result = benchcore::OpenModuleLink(request, log.control());
    ASSERT_EQ(result.outcome, benchcore::OpeningOutcome::Opened);
    EXPECT_EQ(result.baudMultiple, 6);
    EXPECT_EQ(log.texts,
              (std::vector<std::string>{Trying(6), "Trying COM6 at 57600 baud again..."}));
    PSCloseDeviceEx(result.handle);
}

TEST(OpeningRule, NamesAndTheSerialPathComeFromOnePlace) {
    EXPECT_EQ(benchcore::ModuleName(PS_DEVICE_USB, 0), "USB_No.0");
    EXPECT_EQ(benchcore::ModuleName(PS_DEVICE_UDISK, 3), "UDisk_No.3");
    EXPECT_EQ(benchcore::ModuleName(PS_DEVICE_SERIAL, 12), "Dev_COM12");
    EXPECT_EQ(benchcore::ModuleName(7, 1), "");
    ::setenv("VANTOR_COM9", "/tmp/some-tty", 1);
    EXPECT_EQ(benchcore::SerialPortPath(9), "/tmp/some-tty");
    ::unsetenv("VANTOR_COM9");
    EXPECT_EQ(benchcore::SerialPortPath(9), "/dev/ttyUSB8");
    ::setenv("VANTOR_COM9", "", 1); // empty counts as unset
    EXPECT_EQ(benchcore::SerialPortPath(9), "/dev/ttyUSB8");
    EXPECT_EQ(benchcore::SerialPortPath(0), "");
    EXPECT_EQ(benchcore::SerialPortPath(17), "");
    EXPECT_EQ(benchcore::SerialTrialRates(), (std::vector<int>{6, 12, 4, 2, 1}));
    EXPECT_EQ(benchcore::SerialTrialRates(2), (std::vector<int>{2, 6, 12, 4, 1}));
    EXPECT_EQ(benchcore::OpeningStepText(
                  {benchcore::OpeningStep::Kind::TryRate, PS_DEVICE_SERIAL, 3, 12}, true),
              "正在尝试 COM3, 115200 波特...");
}
