/*
 * Saves rendered presses as BMP files and loads them back, both as written and after changing
 * bytes of the file by hand. The fixture supplies a scratch folder and raw byte access, so the
 * tests can check the layout on disk apart from the loader. Further tests cover files the loader
 * must refuse and what a save leaves in the folder, whether it succeeds or fails.
 */
#include "fingers.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fingers::Image;

class BmpFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this class do not share files.
        dir_ = fs::temp_directory_path() /
               ("fingers_bmp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char *name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty vector, so callers check the size or the
    // content.
    static std::vector<uint8_t> Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::string &path, const std::vector<uint8_t> &bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir_;
};

TEST_F(BmpFile, SavedPressLoadsBackAndExtractsAlike) {
    const Image press = fingers::RenderPress(6, 2);
    ASSERT_TRUE(fingers::SaveBmpImage(Path("press.bmp"), press));
    std::vector<uint8_t> file = Read(Path("press.bmp"));
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078; one
    // byte per pixel follows.
    ASSERT_EQ(file.size(), 1078u + fingers::kImageSize);
    EXPECT_EQ(file[0], 'B');
    // The pixel offset is stored low byte first: 54 + 4 * 256 = 1078.
    EXPECT_EQ(file[10] | file[11] << 8, 1078);
    // Bottom row first.
    EXPECT_TRUE(std::equal(file.begin() + 1078, file.begin() + 1078 + fingers::kWidth,
                           press.begin() + (fingers::kHeight - 1) * fingers::kWidth));
    Image back;
    ASSERT_TRUE(fingers::LoadBmpImage(Path("press.bmp"), back));
    EXPECT_EQ(back, press);
    fingers::Features f;
    ASSERT_EQ(fingers::Extract(back, f), fingers::kCodeOk);
    // The reloaded picture must also match a different press of the same finger.
    EXPECT_GE(fingers::Score(f, fingers_test::FeaturesOf(6, 3)), fingers::kPassScore);
    // Only the finished file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(BmpFile, TopDownFileAndOtherPaletteLoad) {
    const Image press = fingers::RenderPress(6, 2);
    ASSERT_TRUE(fingers::SaveBmpImage(Path("a.bmp"), press));
    std::vector<uint8_t> file = Read(Path("a.bmp"));
    // Negative height: top row first. Reverse the rows to match.
    std::vector<uint8_t> topDown = file;
    // The height is a signed 32-bit field at byte 22, low byte first. The loop shifts it as
    // unsigned to get its two's complement bytes.
    const int32_t negative = -fingers::kHeight;
    for (int i = 0; i < 4; ++i)
        topDown[size_t(22 + i)] = uint8_t(uint32_t(negative) >> (8 * i));
    // Row r of the new file is row kHeight - 1 - r of the saved one; only the pixel rows move, the
    // palette stays.
    for (int r = 0; r < fingers::kHeight; ++r)
        std::copy_n(&file[1078 + size_t(fingers::kHeight - 1 - r) * fingers::kWidth],
                    fingers::kWidth, &topDown[1078 + size_t(r) * fingers::kWidth]);
    Write(Path("b.bmp"), topDown);
    Image back;
    ASSERT_TRUE(fingers::LoadBmpImage(Path("b.bmp"), back));
    EXPECT_EQ(back, press);
    // An inverted palette gives the inverted picture.
    std::vector<uint8_t> inverted = file;
    // Entry i starts at byte 54 + 4 * i. Its three colour bytes become 255 - i and the fourth is
    // left as it was. The pixel bytes do not change, so a loader that took them as grey values
    // without the palette would fail here.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            inverted[size_t(54 + 4 * i + c)] = uint8_t(255 - i);
    Write(Path("c.bmp"), inverted);
    ASSERT_TRUE(fingers::LoadBmpImage(Path("c.bmp"), back));
    EXPECT_EQ(back[0], 255 - press[0]);
}

TEST_F(BmpFile, OtherFilesAreRefusedAndLeaveTheImageAlone) {
    ASSERT_TRUE(fingers::SaveBmpImage(Path("good.bmp"), fingers::RenderPress(1, 1)));
    const std::vector<uint8_t> good = Read(Path("good.bmp"));
    struct Case {
        const char *name;
        int at;
        uint8_t value;
    };
    // Each case changes one header byte of a file that loads, so a refusal can only come from that
    // field.
    const Case cases[] = {
        {"signature", 0, 'X'},      {"pixel offset", 10, 0}, {"header size", 14, 12},
        {"width", 18, 1},           {"height", 22, 0},       {"planes", 26, 2},
        {"bits per pixel", 28, 24}, {"compression", 30, 1},
    };
    Image image;
    // A marker value: the checks of the first and last pixel at the end show that no refused load
    // wrote to them.
    image.fill(42);
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        bad[size_t(c.at)] = c.value;
        Write(Path("bad.bmp"), bad);
        EXPECT_FALSE(fingers::LoadBmpImage(Path("bad.bmp"), image)) << c.name;
    }
    // The header is intact and only the last pixel byte is absent, so the loader has to check the
    // length as well.
    Write(Path("short.bmp"), std::vector<uint8_t>(good.begin(), good.end() - 1));
    EXPECT_FALSE(fingers::LoadBmpImage(Path("short.bmp"), image));
    Write(Path("empty.bmp"), {});
    EXPECT_FALSE(fingers::LoadBmpImage(Path("empty.bmp"), image));
    EXPECT_FALSE(fingers::LoadBmpImage(Path("missing.bmp"), image));
    EXPECT_FALSE(fingers::LoadBmpImage(dir_.string(), image)); // a folder
    EXPECT_EQ(image[0], 42);
    EXPECT_EQ(image[fingers::kImageSize - 1], 42);
}

TEST_F(BmpFile, SaveIntoAMissingFolderFailsWithoutLeavingFiles) {
    // Saving does not create parent folders, and the failed attempt must not leave a temporary
    // file higher up either.
    EXPECT_FALSE(fingers::SaveBmpImage(Path("no/such/folder/x.bmp"), fingers::EmptySensor(1)));
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(BmpFile, SaveNeverWritesThroughAPlantedLink) {
    // Links at the target and at the temporary names a save would foresee point at another file
    // of the user.
    const std::string victim = Path("victim"), target = Path("x.bmp");
    // Three known bytes, so that any write that followed a link would show in the comparison
    // below.
    Write(victim, {1, 2, 3});
    fs::create_symlink(victim, target);
    const std::string pid = std::to_string(::getpid());
    // The process id makes these names predictable. The save must succeed although they are taken.
    for (const std::string &name : {target + ".tmp" + pid, target + ".tmp" + pid + "-0"})
        fs::create_symlink(victim, name);
    ASSERT_TRUE(fingers::SaveBmpImage(target, fingers::EmptySensor(1)));
    EXPECT_EQ(Read(victim), (std::vector<uint8_t>{1, 2, 3}));
    // The link itself has to give way to a regular file, which the load below then reads as an
    // image.
    EXPECT_FALSE(fs::is_symlink(target));
    Image image{};
    EXPECT_TRUE(fingers::LoadBmpImage(target, image));
}

} // namespace
