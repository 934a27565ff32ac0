// Whole-file reads and writes: limits, refusals, and no partial or stray files.
#include "file_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/cli-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored; // a folder left behind in /tmp fails no test
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    // Names that begin with a dot are left out, "." and ".." among them. readdir gives no fixed
    // order, so the list is sorted before it is compared.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

TEST_F(Files, WriteThenReadBack) {
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(Path("a.mb"), data, error)) << error;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(Path("a.mb"), 3000, back, error)) << error;
    EXPECT_EQ(back, data);
    // The limit is inclusive: 3000 bytes pass with a limit of 3000 and are refused with 2999.
    EXPECT_FALSE(ReadWholeFile(Path("a.mb"), 2999, back, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.mb"});
}

TEST_F(Files, ReplacingKeepsPermissionsAndWritesNothingOnFailure) {
    std::string error;
    ASSERT_TRUE(WriteWholeFile(Path("b.dat"), {1, 2, 3}, error));
    // The mode is set to 0640 by hand so that the second write has something to preserve. The size
    // of 2 afterwards shows that nothing of the longer old content remains.
    ASSERT_EQ(chmod(Path("b.dat").c_str(), 0640), 0);
    ASSERT_TRUE(WriteWholeFile(Path("b.dat"), {4, 5}, error));
    struct stat info {};
    ASSERT_EQ(stat(Path("b.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(info.st_size, 2);
    // A folder in the way, or a missing folder: refused, nothing left behind.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    EXPECT_FALSE(WriteWholeFile(Path("sub"), {1}, error));
    EXPECT_FALSE(WriteWholeFile(Path("missing/c.dat"), {1}, error));
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.dat", "sub"}));
}

TEST_F(Files, ReadRefusesWhatIsNotAFile) {
    std::vector<uint8_t> data{9};
    std::string error;
    EXPECT_FALSE(ReadWholeFile(Path("none"), 100, data, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // A folder can be opened for reading on Linux, so the kind of file has to be checked apart
    // from the open.
    EXPECT_FALSE(ReadWholeFile(dir_, 100, data, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    ASSERT_TRUE(WriteWholeFile(Path("empty"), {}, error));
    // An empty file is a success and not an error, and the byte that data held at the start must
    // be gone.
    EXPECT_TRUE(ReadWholeFile(Path("empty"), 100, data, error));
    EXPECT_TRUE(data.empty());
}

} // namespace
} // namespace cli
