// Template lengths by sensor type and the cutting of template files into records.
#include "templates/sensor_types.h"
#include "templates/template_records.h"

#include <gtest/gtest.h>

namespace benchcore {
namespace {

// Checks the sensor table and the arithmetic that cuts template files into records. The table is
// reached by index, with a fallback to entry 0, or by key, with null for no match. The record
// tests are independent of it and work on plain lengths and byte counts.
TEST(SensorTypes, TableByIndexAndByKey) {
    struct Case {
        int index;
        std::string_view key, item;
        int length, presses, buffers;
        bool enrollCapture;
    } cases[] = {
        {0, "normal", "Normal Sensor", 512, 2, 2, false},
        {1, "aes1711", "AES1711", 1024, 4, 4, false},
        {2, "type1", "TYPE1", 512, 2, 2, true},
        {3, "type2", "TYPE2", 1024, 6, 3, false},
    };
    for (const Case &c : cases) {
        const SensorType &type = SensorTypeAt(c.index);
        EXPECT_EQ(type.key, c.key);
        EXPECT_EQ(type.item, c.item);
        EXPECT_EQ(type.templateLength, c.length) << c.key;
        EXPECT_EQ(type.captureCount, c.presses) << c.key;
        EXPECT_EQ(type.bufferCount, c.buffers) << c.key;
        EXPECT_EQ(type.enrollCapture, c.enrollCapture) << c.key;
        // Comparing addresses, not contents, shows that both lookups lead to the same table entry.
        EXPECT_EQ(FindSensorType(c.key), &type);
    }
    // Any other index is the normal sensor; unknown or differently written keys are not found.
    for (int index : {-1, 4, 100})
        EXPECT_EQ(&SensorTypeAt(index), &SensorTypeAt(0)) << index;
    // Keys must match exactly: "AES1711" is the item text of an entry whose key is in lower case,
    // and "normal " has a blank too many.
    for (std::string_view key : {"", "AES1711", "type3", "normal "})
        EXPECT_EQ(FindSensorType(key), nullptr) << key;
}

TEST(TemplateRecords, LengthsAndCounts) {
    // A reported length of 0, -1 or 2049 is replaced by 512, while 2048 is still taken as it is.
    const std::pair<int, int> usable[] = {{512, 512}, {1024, 1024}, {2048, 2048},
                                          {0, 512},   {-1, 512},    {2049, 512}};
    for (auto [reported, used] : usable)
        EXPECT_EQ(UsableTemplateLength(reported), used) << reported;
    EXPECT_TRUE(KnownTemplateLength(512));
    EXPECT_TRUE(KnownTemplateLength(1024));
    // 768 lies between the two known lengths, so a range check would not do here.
    EXPECT_FALSE(KnownTemplateLength(768));
    EXPECT_FALSE(KnownTemplateLength(0));

    struct Case {
        size_t bytes;
        int length;
        size_t records, leftOver;
    } cases[] = {
        {0, 512, 0, 0},       {512, 512, 1, 0},     {1024, 512, 2, 0},  {1024, 1024, 1, 0},
        {1536, 1024, 1, 512}, {2148, 1024, 2, 100}, {100, 512, 0, 100}, {512, 0, 0, 0},
    };
    // Whole records are counted and the rest is reported: 2148 bytes at 1024 give 2 records and
    // 2148 - 2048 = 100 left over. A length of 0 gives zero for both figures, so it must be caught
    // before any division.
    for (const Case &c : cases) {
        const RecordCount count = CountRecords(c.bytes, c.length);
        EXPECT_EQ(count.records, c.records) << c.bytes << '/' << c.length;
        EXPECT_EQ(count.leftOver, c.leftOver) << c.bytes << '/' << c.length;
    }
}

} // namespace
} // namespace benchcore
