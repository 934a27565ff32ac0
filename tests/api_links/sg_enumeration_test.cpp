// Enumeration of UDisk modules over SCSI generic nodes, without hardware: nothing is probed
// unless a vendor is configured, and nodes that are not SCSI generic devices are passed over
// without hanging or failing.
#include "links/sg_channel.h"
#include "links/sg_probe.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {
namespace {

namespace fs = std::filesystem;

TEST(SgEnumeration, WalksNodesInNumberOrder) {
    const auto paths = SgNodePaths("/dev/sg");
    ASSERT_EQ(paths.size(), 256u);
    EXPECT_EQ(paths.front(), "/dev/sg0");
    EXPECT_EQ(paths[9], "/dev/sg9");
    EXPECT_EQ(paths[10], "/dev/sg10"); // by number, not by name
    EXPECT_EQ(paths.back(), "/dev/sg255");
}

TEST(SgEnumeration, FindsNothingWithoutConfiguredVendors) {
    for (const char *value : {static_cast<const char *>(nullptr), "", "ACME,", "TOOLONGNAME"}) {
        ScopedEnv env("VANTOR_UDISK_VENDORS", value);
        EXPECT_EQ(CountSgModules(), 0) << (value ? value : "(unset)");
        EXPECT_EQ(OpenSgModule(0), nullptr) << (value ? value : "(unset)");
    }
}

class FakeNodes : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/api_links_sgXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        prefix_ = (dir_ / "sg").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string prefix_;
};

TEST_F(FakeNodes, PassesOverNodesThatAreNotScsiGeneric) {
    std::ofstream(prefix_ + "0") << "not a device";
    ASSERT_EQ(mkfifo((prefix_ + "1").c_str(), 0600), 0); // opening a FIFO must not block
    fs::create_directory(prefix_ + "2");
    fs::create_symlink("/dev/null", prefix_ + "3"); // a character device, but not sg
    std::ofstream(prefix_ + "255") << "last node";
    const std::vector<std::string> vendors = {"ACME"};
    EXPECT_EQ(CountSgModulesIn(prefix_, vendors), 0);
    for (int index : {0, 1, -1})
        EXPECT_EQ(OpenSgModuleIn(prefix_, vendors, index), nullptr) << index;
    EXPECT_EQ(ProbeSgNode(prefix_ + "3", vendors).valid(), false);
    EXPECT_EQ(ProbeSgNode(prefix_ + "1", vendors).valid(), false);
}

} // namespace
} // namespace vantor
