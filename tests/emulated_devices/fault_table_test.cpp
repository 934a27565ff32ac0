// The channel faults, each produced at the emulated device while the library captures an image
// (PSGetImage: a command frame out, an answer frame in) over the real libusb or SG_IO channel.
// Each case gives the result of that call and of the next one, and what the device must have
// seen; "silent" means the next call must not reach the device at all.
#include "module_on_both_links.h"

#include <algorithm>
#include <functional>

namespace emulated {
namespace {

constexpr uint8_t kOut = 0x01; // the default layout's bulk endpoints
constexpr uint8_t kIn = 0x82;

// One row of the table. The fault is armed after the open, so it hits the first capture and not
// the password check, while the check function runs after both captures and its counts include all
// three exchanges. In the expected results, -1 stands for a command that could not be sent and -2
// for an answer that could not be read.
struct FaultCase {
    const char *name;
    LinkUnderTest link;
    std::function<void(UsbModuleDevice &, SgModuleDevice &)> arm;
    int first;
    int second;
    bool secondSilent;
    std::function<void(UsbModuleDevice &, SgModuleDevice &)> check;
};

void PrintTo(const FaultCase &c, std::ostream *out) {
    *out << c.name;
}

int Halts(const UsbModuleDevice &usb, uint8_t endpoint) {
    const auto halts = usb.halts();
    return static_cast<int>(std::count(halts.begin(), halts.end(), endpoint));
}

// The size is tested first so that shorter blocks, such as a 6-byte INQUIRY, are passed over
// before their bytes are compared. The second byte tells the direction: 0x02 is data-in, 0x01 is
// data-out.
int DataInCommands(const SgModuleDevice &udisk) {
    const auto cdbs = udisk.commandBlocks();
    return static_cast<int>(std::count_if(cdbs.begin(), cdbs.end(), [](const auto &c) {
        return c.size() == 10 && c[0] == 0xEF && c[1] == 0x02;
    }));
}

// The values are captured by copy because the check runs long after this function has returned.
// With 1 stall and 2 submits for the capture, the total must be 1 + 2 + 1 = 4.
auto ExpectInStalls(int stalls, int submitsForTheCapture) {
    return [=](UsbModuleDevice &usb, SgModuleDevice &) {
        EXPECT_EQ(usb.bulkInStalls(), stalls);
        EXPECT_EQ(Halts(usb, kIn), stalls) << "every stall is cleared before the next attempt";
        // One read for the password check, the capture's attempts, one for the next capture.
        EXPECT_EQ(usb.bulkInSubmits(), 1 + submitsForTheCapture + 1);
    };
}

auto ExpectDataIn(int commands) {
    return [=](UsbModuleDevice &, SgModuleDevice &udisk) {
        EXPECT_EQ(DataInCommands(udisk), commands);
    };
}

// An empty std::function would throw when the test calls it, so cases whose two results say enough
// still need a check that does nothing.
auto Nothing() {
    return [](UsbModuleDevice &, SgModuleDevice &) {};
}

// The stall rows pin down the limit of 12 read attempts: after 11 stalls the twelfth read still
// succeeds, while 12 stalls use up every attempt and give -2. The fault is then spent, so the next
// capture returns 0. The UDisk rows with 12 failures test the same limit.
const FaultCase kCases[] = {
    {"UsbInStallsOnce", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkIn(1); }, 0, 0, false,
     ExpectInStalls(1, 2)},
    {"UsbInStalls11Times", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkIn(11); }, 0, 0, false,
     ExpectInStalls(11, 12)},
    {"UsbInStalls12Times", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkIn(12); }, -2, 0, false,
     ExpectInStalls(12, 12)},
    {"UsbOutStallsOnce", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkOut(1); }, 0, 0, false,
     [](UsbModuleDevice &usb, SgModuleDevice &) {
         // A stalled write is not recorded as a frame, so the repeated capture command adds one
         // frame and not two.
         EXPECT_EQ(usb.bulkOutStalls(), 1);
         EXPECT_EQ(Halts(usb, kOut), 1);
         EXPECT_EQ(usb.commandFrames().size(), 3u) << "password, capture (sent again), capture";
     }},
    {"UsbOutStallsForGood", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkOut(kForGood); }, -1, -1, false,
     [](UsbModuleDevice &usb, SgModuleDevice &) {
         // Only a lower bound is given, because the number of writes that fit into the time
         // depends on the machine. The stalls of both captures are counted together.
         EXPECT_GE(usb.bulkOutStalls(), 4) << "the write is repeated for 100 ms";
         EXPECT_EQ(Halts(usb, kOut), usb.bulkOutStalls());
         EXPECT_EQ(usb.commandFrames().size(), 1u) << "only the password check went out";
     }},
    {"UsbControlStepBeforeCommandStalls", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallControl(1); }, -1, -1, true,
     [](UsbModuleDevice &usb, SgModuleDevice &) {
         EXPECT_EQ(usb.commandFrames().size(), 1u) << "no frame after the failed step";
     }},
    // Only a failed step before a command closes the out channel.
    {"UsbControlStepBeforeTheAnswerStalls", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallControl(1, 1); }, -2, 0, false,
     [](UsbModuleDevice &usb, SgModuleDevice &) { EXPECT_EQ(usb.commandFrames().size(), 3u); }},
    {"UsbSlowControlStepInsideFloor", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.delayControl(140, 1, 1); }, 0, 0, false,
     [](UsbModuleDevice &usb, SgModuleDevice &) { EXPECT_EQ(usb.discarded(), 0); }},
    {"UsbSlowControlStepOutsideFloor", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.delayControl(280, 1, 1); }, -2, 0, false,
     [](UsbModuleDevice &usb, SgModuleDevice &) {
         // The time limit lies between the two delays of the table: a step delayed by 140 still
         // passes, while one delayed by 280 is cancelled and the answer is lost.
         EXPECT_EQ(usb.discarded(), 1) << "libusb cancels the step at its time limit";
     }},
    {"UsbAnswerShorterThanAHeader", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.shortenBulkIn(5, 1); }, -2, 0, false,
     Nothing()},
    // The header and length arrive, the confirmation code does not. (The checksum is not
    // tested on a block link, so a block cut after the code still gives the whole answer.)
    {"UsbAnswerCutBeforeItsCode", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.shortenBulkIn(9, 1); }, -2, 0, false,
     Nothing()},
    {"UsbAnswerOfNoBytes", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.shortenBulkIn(0, 1); }, -2, 0, false,
     Nothing()},
    {"UsbNoDeviceMidExchange", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.unplugAtBulkIn(); }, -2, -1, true, Nothing()},
    {"UsbUnpluggedDuringTheRead", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.unplugAtBulkIn(true); }, -2, -1, true,
     [](UsbModuleDevice &usb, SgModuleDevice &) {
         // One submit belongs to the password check and one to the capture. The second capture
         // adds none, since it must not reach the device.
         EXPECT_EQ(usb.bulkInSubmits(), 1 + 1) << "the retry finds the device gone";
     }},
    {"UsbNoDeviceBetweenExchanges", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.unplug(); }, -1, -1, true, Nothing()},

    {"UdiskCheckConditionOnce", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataIn(SgFault::CheckCondition, 1); },
     0, 0, false, ExpectDataIn(1 + 2 + 1)},
    {"UdiskCheckCondition12Times", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         udisk.failDataIn(SgFault::CheckCondition, 12);
     },
     -2, 0, false, ExpectDataIn(1 + 12 + 1)},
    {"UdiskResidueAboveLengthOnce", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataIn(SgFault::BadResidue, 1); }, 0,
     0, false, ExpectDataIn(1 + 2 + 1)},
    {"UdiskResidueAboveLength12Times", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataIn(SgFault::BadResidue, 12); },
     -2, 0, false, ExpectDataIn(1 + 12 + 1)},
    {"UdiskNegativeResidue12Times", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         // The received length is the requested length less the residue, so a negative residue
         // would claim more bytes than were asked for. Like a residue above the length, it makes
         // the attempt fail and be repeated. A short answer, by contrast, is not retried: its row
         // expects 1 + 1 + 1 commands.
         udisk.failDataIn(SgFault::NegativeResidue, 12);
     },
     -2, 0, false, ExpectDataIn(1 + 12 + 1)},
    {"UdiskAnswerShorterThanAHeader", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataIn(SgFault::ShortAnswer, 1); },
     -2, 0, false, ExpectDataIn(1 + 1 + 1)},
    {"UdiskHostNoConnect", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataIn(SgFault::NoConnect, 1); }, -2,
     -1, true, ExpectDataIn(1 + 1)},
    {"UdiskNoDeviceMidExchange", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.unplugAtDataIn(); }, -2, -1, true,
     Nothing()},
    {"UdiskNoDeviceBetweenExchanges", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.unplug(); }, -1, -1, true, Nothing()},
    {"UdiskDataOutCheckConditionOnce", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataOut(1); }, 0, 0, false,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         EXPECT_EQ(udisk.frames().size(), 3u) << "password, capture (sent again), capture";
     }},
    {"UdiskDataOutCheckConditionForGood", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) { udisk.failDataOut(kForGood); }, -1, -1, false,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         EXPECT_EQ(udisk.frames().size(), 1u) << "only the password check was taken";
     }},
};

class ChannelFault : public ModuleOnBothLinks, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ChannelFault, AtTheDevice) {
    const FaultCase &c = GetParam();
    // The open sends the password check, so it has to come before the fault is armed; otherwise
    // the fault would be spent on it and the counts would no longer fit.
    DeviceHandle h = open(c.link);
    ASSERT_NE(h, nullptr);
    // With no finger on the sensor a healthy capture gives 2, and the table's expected 0 could not
    // be reached.
    ASSERT_TRUE(module().controlOk("place 1"));
    c.arm(*usb, *udisk);
    EXPECT_EQ(PSGetImage(h, kAddress), c.first);
    const auto requests = [&] {
        return c.link == LinkUnderTest::Usb ? usb->requests() : udisk->requests();
    };
    // Taken after the first capture, so that its retries do not count as traffic of the second.
    const int before = requests();
    EXPECT_EQ(PSGetImage(h, kAddress), c.second);
    // A false value demands nothing here; what the next call must send is then left to the counts
    // in the case's own check.
    if (c.secondSilent) {
        EXPECT_EQ(requests(), before) << "the next call must fail without traffic";
    }
    c.check(*usb, *udisk);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) {
                             return std::string(info.param.name);
                         });

// After a failed control step before a command, the handle stays closed for sending; a new
// open of the module works again.
TEST_F(ModuleOnBothLinks, ControlStallClosesTheOutChannelUntilTheModuleIsReopened) {
    DeviceHandle h = open(LinkUnderTest::Usb);
    ASSERT_NE(h, nullptr);
    // The stall is good for one control step only, so the failure of the later password check
    // comes from the closed channel and not from a second fault.
    usb->stallControl(1);
    EXPECT_EQ(PSGetImage(h, kAddress), -1);
    const size_t blocks = usb->controlBlocks().size();
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), -1);
    // An unchanged number of control blocks shows that the call was refused before anything was
    // sent.
    EXPECT_EQ(usb->controlBlocks().size(), blocks);
    close(h);

    h = open(LinkUnderTest::Usb); // checks the password again
    ASSERT_NE(h, nullptr);
    // The result 2, no finger, is an answer from the module itself, so both directions work again.
    EXPECT_EQ(PSGetImage(h, kAddress), 2);
}

} // namespace
} // namespace emulated
