// PSCancel from another thread against the virtual module: a 9600 paced serial upload or
// download ends before its next packet with PS_ERR_CANCELED, and the next command on the same
// handle is answered in step; a USB or UDisk block transfer whose read waits for the module
// ends at once, and the link skips the late reply. Packets are counted in the frame trace:
// ordering and counts, never wall time.
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kAddress = 0xFFFFFFFF;
constexpr int kCom = 11;
constexpr int kBaud9600 = 1;
constexpr int kPacketCode128 = 2;
constexpr int kFullImage = 256 * 288;
constexpr int kPackedImage = kFullImage / 2;
// Data packets that must have crossed the line before the cancel, so that it lands mid-stream.
constexpr int kPacketsBeforeCancel = 4;
// Frame bytes before the packet identifier: header 2, address 4.
constexpr int kIdOffset = 6;
constexpr int kBaudByte = 15; // low byte of the parameter table's last field
constexpr int kMaxTemplate = 2048;
constexpr int kTemplateLength = 512;
using Bytes = std::vector<unsigned char>;

// Data packets (02, 08) of the trace in one direction ('<' received, '>' sent).
int DataPackets(const std::string &trace, char direction) {
    std::ifstream in(trace);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string time, dir, link;
        words >> time >> dir >> link;
        std::vector<std::string> bytes;
        for (std::string b; words >> b;)
            bytes.push_back(b);
        if (dir.size() == 1 && dir[0] == direction && bytes.size() > kIdOffset &&
            (bytes[kIdOffset] == "02" || bytes[kIdOffset] == "08"))
            ++count;
    }
    return count;
}

// The frame trace into a file of the module's folder for as long as the test runs.
class TraceScope {
  public:
    explicit TraceScope(const std::string &path) : path_(path) {
        ::setenv("VANTOR_TRACE", path.c_str(), 1);
    }
    ~TraceScope() { ::unsetenv("VANTOR_TRACE"); }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// Waits, without a clock, until the trace shows `packets` data packets in `direction`; false
// when the transfer ended first.
bool AwaitPackets(const TraceScope &trace, char direction, int packets,
                  const std::future<int> &transfer) {
    while (DataPackets(trace.path(), direction) < packets)
        if (transfer.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready)
            return false;
    return true;
}

// The module answers in step: the count of templates (none) and the parameter table's baud
// multiple, each from its own command.
void ExpectAnswersInStep(DeviceHandle h) {
    int count = -1;
    EXPECT_EQ(PSTemplateNum(h, kAddress, &count), PS_OK);
    EXPECT_EQ(count, 0);
    unsigned char table[16] = {};
    EXPECT_EQ(PSReadParTable(h, kAddress, table), PS_OK);
    EXPECT_EQ(table[kBaudByte], kBaud9600) << "baud multiple of the parameter table";
}

class SerialCancel : public ::testing::Test {
  protected:
    void SetUp() override {
        VModuleProcess::Config config;
        config.usb = false;
        config.extraArguments = {"--realtime", "--baud", std::to_string(kBaud9600)};
        module = std::make_unique<VModuleProcess>(config);
        module->exportTo(kCom);
        trace = std::make_unique<TraceScope>(module->folder() + "/trace.txt");
        ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, kCom, kBaud9600, kPacketCode128, 0), 0);
    }
    void TearDown() override {
        if (handle)
            PSCloseDeviceEx(handle);
    }
    std::unique_ptr<VModuleProcess> module;
    std::unique_ptr<TraceScope> trace;
    DeviceHandle handle = nullptr;
};

TEST_F(SerialCancel, PacedImageUploadEndsBeforeItsNextPacketAndTheLinkStaysInStep) {
    ASSERT_EQ(module->control("place 3").rfind("ok", 0), 0u);
    ASSERT_EQ(PSGetImage(handle, kAddress), PS_OK);
    Bytes image(kFullImage);
    int length = -1;
    std::future<int> upload = std::async(
        std::launch::async, [&] { return PSUpImage(handle, kAddress, image.data(), &length); });
    ASSERT_TRUE(AwaitPackets(*trace, '<', kPacketsBeforeCancel, upload));
    ASSERT_EQ(PSCancel(handle), PS_OK);
    const int atCancel = DataPackets(trace->path(), '<');
    EXPECT_EQ(upload.get(), PS_ERR_CANCELED);
    // At most the packet under way when the request came was taken whole.
    EXPECT_LE(DataPackets(trace->path(), '<') - atCancel, 1);
    EXPECT_LT(DataPackets(trace->path(), '<'), kPackedImage / 128);
    EXPECT_EQ(length, -1) << "a cancelled upload reports no length";
    ExpectAnswersInStep(handle);
    // The module ended the stream at the first command: no data packet came after it.
    const int afterCommands = DataPackets(trace->path(), '<');
    ExpectAnswersInStep(handle);
    EXPECT_EQ(DataPackets(trace->path(), '<'), afterCommands);
}

// The template the module makes from its image buffer, uploaded.
Bytes TemplateOfImageBuffer(DeviceHandle h) {
    Bytes data(kMaxTemplate);
    int length = 0;
    EXPECT_EQ(PSGenChar(h, kAddress, 1), PS_OK);
    EXPECT_EQ(PSUpChar(h, kAddress, 1, data.data(), &length), PS_OK);
    data.resize(static_cast<size_t>(length));
    return data;
}

TEST_F(SerialCancel, PacedImageDownloadStopsSendingAndTheModuleKeepsItsImage) {
    ASSERT_EQ(module->control("place 5").rfind("ok", 0), 0u);
    ASSERT_EQ(PSGetImage(handle, kAddress), PS_OK);
    const Bytes before = TemplateOfImageBuffer(handle);
    ASSERT_FALSE(before.empty());

    const int sentBefore = DataPackets(trace->path(), '>');
    Bytes other(kPackedImage, 0x77);
    std::future<int> download = std::async(std::launch::async, [&] {
        return PSDownImage(handle, kAddress, other.data(), kPackedImage);
    });
    ASSERT_TRUE(AwaitPackets(*trace, '>', sentBefore + kPacketsBeforeCancel, download));
    ASSERT_EQ(PSCancel(handle), PS_OK);
    const int atCancel = DataPackets(trace->path(), '>');
    EXPECT_EQ(download.get(), PS_ERR_CANCELED);
    EXPECT_LE(DataPackets(trace->path(), '>') - atCancel, 1);
    ExpectAnswersInStep(handle);
    // The unfinished download replaced nothing: the image buffer still holds the capture.
    EXPECT_EQ(TemplateOfImageBuffer(handle), before);
}

// A template whose bytes are data-packet headers over and over: every tail of a packet of it
// looks like the start of another packet to a host that does not skip it.
Bytes LookalikeTemplate() {
    const unsigned char header[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x82};
    Bytes data(kTemplateLength);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = header[i % sizeof header];
    return data;
}

TEST_F(SerialCancel, AnswerAfterTheTailOfACancelledPacketIsFoundAmongLookalikeHeaders) {
    const Bytes lookalike = LookalikeTemplate();
    ASSERT_EQ(PSDownChar(handle, kAddress, 1, lookalike.data(), kTemplateLength), PS_OK);
    Bytes data(kMaxTemplate);
    int length = -1;
    std::future<int> upload = std::async(
        std::launch::async, [&] { return PSUpChar(handle, kAddress, 1, data.data(), &length); });
    // The cancel lands as the second packet begins: the module still sends it whole after
    // the next command, and its tail is full of headers that are none.
    ASSERT_TRUE(AwaitPackets(*trace, '<', 1, upload));
    ASSERT_EQ(PSCancel(handle), PS_OK);
    EXPECT_EQ(upload.get(), PS_ERR_CANCELED);
    ExpectAnswersInStep(handle);
    // The buffer still holds the whole template: the upload runs to its end.
    ASSERT_EQ(PSUpChar(handle, kAddress, 1, data.data(), &length), PS_OK);
    data.resize(static_cast<size_t>(length));
    EXPECT_EQ(data, lookalike);
}

TEST_F(SerialCancel, RequestWithoutATransferEndsWithTheNextCallAndReachesNoLaterOne) {
    ASSERT_EQ(PSCancel(handle), PS_OK);
    ExpectAnswersInStep(handle); // the first command ends the request
    ASSERT_EQ(module->control("place 2").rfind("ok", 0), 0u);
    ASSERT_EQ(PSGetImage(handle, kAddress), PS_OK);
    unsigned char templateBytes[kMaxTemplate];
    int length = 0;
    ASSERT_EQ(PSGenChar(handle, kAddress, 1), PS_OK);
    EXPECT_EQ(PSUpChar(handle, kAddress, 1, templateBytes, &length), PS_OK);
    EXPECT_GT(length, 0);
    EXPECT_EQ(PSCancel(nullptr), PS_ERR_ARGUMENT);
}

// USB and UDisk: the module holds the upload command, so the read of its first block waits;
// PSCancel ends that wait. The read's reply, which comes once the module goes ahead, is read
// and dropped before the next request: the next command gets its own answer.
class BlockCancel : public ::testing::TestWithParam<int> {};

TEST_P(BlockCancel, WaitingBlockReadEndsAtOnceAndTheLateReplyIsSkipped) {
    VModuleProcess::Config config;
    config.serial = false;
    config.udisk = true;
    VModuleProcess module(config);
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, GetParam(), 0, 6, kPacketCode128, 0), 0);
    ASSERT_EQ(module.control("place 4").rfind("ok", 0), 0u);
    ASSERT_EQ(PSGetImage(h, kAddress), PS_OK);
    ASSERT_EQ(module.control("arm 1 hold").rfind("ok", 0), 0u);
    Bytes image(kFullImage);
    int length = 0;
    std::future<int> upload = std::async(
        std::launch::async, [&] { return PSUpImage(h, kAddress, image.data(), &length); });
    // The host's read of the first half waits for the held command.
    while (module.control("status").find("waiting_read=" + std::to_string(kFullImage / 2)) ==
           std::string::npos)
        ASSERT_EQ(upload.wait_for(std::chrono::milliseconds(5)), std::future_status::timeout);
    ASSERT_EQ(PSCancel(h), PS_OK);
    EXPECT_EQ(upload.get(), PS_ERR_CANCELED);
    // The call returned while the module still held the command: the wait was ended, not
    // timed out (a timed-out read drops the link, and the commands below would fail).
    EXPECT_NE(module.control("status").find("waiting_read=" + std::to_string(kFullImage / 2)),
              std::string::npos);
    ASSERT_EQ(module.control("release").rfind("ok", 0), 0u);
    int count = -1;
    EXPECT_EQ(PSTemplateNum(h, kAddress, &count), PS_OK);
    EXPECT_EQ(count, 0);
    unsigned char table[16] = {};
    EXPECT_EQ(PSReadParTable(h, kAddress, table), PS_OK);
    EXPECT_EQ(table[kBaudByte], 6) << "baud multiple of the parameter table";
    // A whole upload afterwards: the link is in step for blocks too.
    EXPECT_EQ(PSUpImage(h, kAddress, image.data(), &length), PS_OK);
    EXPECT_EQ(length, kFullImage);
    PSCloseDeviceEx(h);
}

INSTANTIATE_TEST_SUITE_P(Links, BlockCancel, ::testing::Values(PS_DEVICE_USB, PS_DEVICE_UDISK),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == PS_DEVICE_USB ? "Usb" : "UDisk";
                         });

} // namespace
