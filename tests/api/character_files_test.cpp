// Templates to and from character files.
#include "fixtures.h"
#include "stream_script.h"

#include <filesystem>
#include <fstream>

using peers::Answer;
using peers::Bytes;
namespace fs = std::filesystem;

namespace {

// Adds a scratch folder to the serial fixture. The process id in its name keeps test programs that
// run at the same time apart. The base is set up first and torn down last.
class CharacterFiles : public SerialModule {
  protected:
    void SetUp() override {
        SerialModule::SetUp();
        folder = fs::temp_directory_path() / ("vantor-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        SerialModule::TearDown();
    }
    void writeFile(const fs::path &path, const Bytes &content) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the library reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(content.data()), long(content.size()));
    }
    fs::path folder;
};

TEST_F(CharacterFiles, UploadWritesTheRawBytes) {
    Bytes content = Pattern(512);
    answerAll(UploadStream(content, 128));
    const fs::path path = folder / "finger.dat";
    EXPECT_EQ(PSUpChar2File(handle, kAnyAddress, 1, path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    Bytes written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, content);
}

TEST_F(CharacterFiles, UploadFailuresLeaveNoFile) {
    // No folder on this path exists, and the library is expected to return -6 instead of creating
    // them.
    const fs::path missingFolder = folder / "no" / "such" / "finger.dat";
    answerAll(UploadStream(Pattern(512), 128));
    EXPECT_EQ(PSUpChar2File(handle, kAnyAddress, 1, missingFolder.c_str()), -6);
    EXPECT_EQ(frames().size(), 1u); // the template was uploaded first

    const fs::path path = folder / "refused.dat";
    answerAll(Answer(0x0D));
    // The module's own refusal code comes back unchanged, and the target file must not even be
    // created empty.
    EXPECT_EQ(PSUpChar2File(handle, kAnyAddress, 1, path.c_str()), 0x0D);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(CharacterFiles, DownloadSendsTheFile) {
    answerAll(Answer(0));
    const fs::path path = folder / "700.dat";
    Bytes content = Pattern(700);
    writeFile(path, content);
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 2, path.c_str()), 0);
    // 700 bytes in packets of 128 make five full packets and one of 60; with the command in front
    // that is 7 frames. The wait is there because the call may return before the peer has read the
    // last of them.
    ASSERT_TRUE(peer->waitForFrames(7));
    auto sent = frames();
    Bytes streamed;
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(sent[i].id, 0x02);
        EXPECT_EQ(sent[i].payload.size(), 128u);
        streamed = peers::Concat({streamed, sent[i].payload});
    }
    // Id 0x08 marks the last packet of a stream, 0x02 those before it.
    EXPECT_EQ(sent[6].id, 0x08);
    EXPECT_EQ(sent[6].payload.size(), 60u);
    EXPECT_EQ(peers::Concat({streamed, sent[6].payload}), content);
}

TEST_F(CharacterFiles, DownloadRefusesBadFilesBeforeAnyTraffic) {
    answerAll(Answer(0));
    const fs::path empty = folder / "empty.dat", big = folder / "big.dat",
                   full = folder / "2048.dat";
    writeFile(empty, {});
    // One byte over the largest size accepted: 2049 gives -8, while 2048 passes at the end of the
    // test.
    writeFile(big, Pattern(2049));
    writeFile(full, Pattern(2048));
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 1, (folder / "missing.dat").c_str()), -7);
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 1, empty.c_str()), -4);
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 1, big.c_str()), -8);
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 1, folder.c_str()), -7);
    // The file is good here, so the -4 can only come from buffer number 0.
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 0, full.c_str()), -4);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(PSDownCharFromFile(handle, kAnyAddress, 1, full.c_str()), 0);
}

} // namespace
