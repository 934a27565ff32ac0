// The module's flash store on real files: changes go to the journal, written in place into the
// zeros the file holds, and load back; the file is written anew when the journal has grown; and
// a write that fails half-way (a full disk) is taken back, so that neither it nor what comes
// after it is lost or damaged.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state_store.h"

using namespace vmodule;

namespace {

constexpr uint32_t kCapacity = 100;

class StateStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/state-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/module.state";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    PersistentState Loaded(StateFileShape *shape = nullptr) {
        PersistentState state;
        EXPECT_EQ(LoadState(path_, kCapacity, state, shape), "");
        return state;
    }
    size_t FileSize() const { return std::filesystem::file_size(path_); }

    std::string folder_, path_;
};

StoredTemplate PageBytes(uint8_t fill, size_t length = kShortTemplate) {
    return StoredTemplate(std::vector<uint8_t>(length, fill));
}

// Records page changes into `state` and the store, as the module does.
bool Store(StateStore &store, PersistentState &state, uint32_t page, const StoredTemplate &t) {
    state.pages[page] = t;
    std::string error;
    return store.Record(
        StateChange::Page(page, state.pages[page]), [&] { return state; }, error);
}

TEST_F(StateStoreTest, ChangesLoadBackAndTheFileIsWrittenAnewWhenTheJournalHasGrown) {
    PersistentState state;
    {
        StateStore store(path_, kCapacity, 4096);
        ASSERT_EQ(store.Open(state), "");
        const size_t first = FileSize();
        ASSERT_TRUE(Store(store, state, 3, PageBytes(1)));
        EXPECT_GT(FileSize(), first + kLongestRecord) << "a record and zeros after it";
        EXPECT_GT(store.JournalBytes(), 0u);
        const size_t grown = FileSize();
        ASSERT_TRUE(Store(store, state, 4, PageBytes(4)));
        EXPECT_EQ(FileSize(), grown) << "the next record written into the zeros";
        for (uint32_t page = 0; page < 40; ++page)
            ASSERT_TRUE(Store(store, state, page, PageBytes(uint8_t(page), page % 2 ? 1024 : 512)));
        StateFileShape shape;
        EXPECT_EQ(Loaded(&shape).pages, state.pages);
        EXPECT_EQ(shape.journal_bytes, store.JournalBytes());
        EXPECT_LE(shape.journal_bytes, JournalBudget(shape.snapshot_bytes, 4096));
        EXPECT_FALSE(shape.torn);
        EXPECT_LE(FileSize(), MaxStateBytes(kCapacity));
    }
    // A second store goes on writing into the zeros of the file it loaded.
    StateStore again(path_, kCapacity, 4096);
    PersistentState loaded;
    ASSERT_EQ(again.Open(loaded), "");
    EXPECT_EQ(loaded.pages, state.pages);
    EXPECT_FALSE(again.Compacted()) << "a clean stop leaves the file without the journal";
    const size_t size = FileSize();
    ASSERT_TRUE(Store(again, loaded, 99, PageBytes(0x99)));
    EXPECT_EQ(FileSize(), size);
    EXPECT_EQ(Loaded().pages, loaded.pages);
    ASSERT_EQ(again.Compact(loaded), "");
    EXPECT_EQ(again.JournalBytes(), 0u);
    EXPECT_EQ(FileSize(), EncodeState(loaded).size());
}

TEST_F(StateStoreTest, AWriteThatFailsHalfWayIsTakenBack) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
    PersistentState state;
    StateStore store(path_, kCapacity);
    ASSERT_EQ(store.Open(state), "");
    ASSERT_TRUE(Store(store, state, 1, PageBytes(1)));
    const size_t size = FileSize();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = size; // the records written into the zeros fit; the file cannot grow
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    PersistentState before = state;
    constexpr int kStores = 1000; // more records than the zeros after the first one hold
    int stores = 0;
    bool written = true;
    for (; stores < kStores && written; ++stores) {
        before = state;
        written = Store(store, state, uint32_t(stores) % kCapacity, PageBytes(uint8_t(stores)));
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(written) << "the record that needs the file to grow";
    EXPECT_GT(stores, 2) << "records written into the zeros before it";
    EXPECT_EQ(FileSize(), size) << "the part record is gone";
    StateFileShape shape;
    EXPECT_EQ(Loaded(&shape).pages, before.pages);
    EXPECT_FALSE(shape.torn) << "zeros again where the record went";
    // The module undoes the change; the next one is kept, and so is everything before it.
    state = before;
    ASSERT_TRUE(Store(store, state, 3, PageBytes(3)));
    EXPECT_GT(FileSize(), size);
    EXPECT_EQ(Loaded().pages, state.pages);
}

} // namespace
