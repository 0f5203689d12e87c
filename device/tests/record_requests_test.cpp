/*
 * Checks how record requests are built and read. Deletion keys are packed big-endian at a key
 * width chosen by file type, and packing is refused when a request could not carry the keys.
 * Twelve-byte access records are turned into comma-terminated text, and empty slots are skipped.
 */
#include <gtest/gtest.h>

#include "device/record_requests.h"

using namespace zentu::device;

// File types 1 and 6 use four-byte keys, type 2 one-byte keys, and types 4, 5 and 7 two-byte keys.
// Keys are read leniently: " +7x" is 7, "abc" is 0, and anything past 32 bits saturates to
// 4294967295 before being cut to the width.
TEST(DeleteKeys, PackedBigEndianInTheFileKeyWidth) {
  const struct {
    int fileType;
    std::vector<std::string> keys;
    std::vector<uint8_t> packed;
  } cases[] = {
      {1, {"12345", "4294967295"}, {0x00, 0x00, 0x30, 0x39, 0xFF, 0xFF, 0xFF, 0xFF}},
      {6, {"-1"}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {2, {"3", "258"}, {0x03, 0x02}},  // a one-byte key keeps the low byte
      {4, {"258", " +7x"}, {0x01, 0x02, 0x00, 0x07}},
      {5, {"abc"}, {0x00, 0x00}},
      {7, {"99999999999"}, {0xFF, 0xFF}},  // beyond 32 bits reads as 4294967295
  };
  for (const auto& c : cases) {
    auto packed = packDeleteKeys(c.fileType, c.keys);
    ASSERT_TRUE(packed) << c.fileType;
    EXPECT_EQ(*packed, c.packed) << c.fileType;
  }
}

// The limits follow from key width: 16 four-byte keys, 61 one-byte keys or 31 two-byte keys fit,
// and one more is refused. An empty key list, file type 3, and types outside 1 to 7 are refused.
TEST(DeleteKeys, RefusedWithoutKeysOrBeyondOneRequest) {
  const struct {
    int fileType;
    size_t count;
    bool accepted;
  } cases[] = {
      {1, 16, true}, {1, 17, false}, {6, 16, true},  {6, 17, false}, {2, 61, true},  {2, 62, false},
      {4, 31, true}, {4, 32, false}, {7, 31, true},  {5, 32, false}, {1, 0, false},  {3, 1, false},
      {0, 1, false}, {8, 1, false},
  };
  for (const auto& c : cases) {
    auto packed = packDeleteKeys(c.fileType, std::vector<std::string>(c.count, "1"));
    EXPECT_EQ(packed.has_value(), c.accepted) << "type " << c.fileType << " count " << c.count;
    if (packed) {
      // An accepted request is exactly count × width bytes, with no header.
      EXPECT_EQ(packed->size(), c.count * deleteKeyWidth(c.fileType));
    }
  }
}

// Each record is a big-endian signed card, then year (2000 + byte), month, day, hour, minute and
// second bytes, then two bytes. These are printed card first, then the two trailing bytes, then
// the date, all without zero padding.
TEST(RecordText, ListsNonEmptyRecordsCommaTerminated) {
  const uint8_t records[] = {
      0x00, 0x00, 0x30, 0x39, 0x1A, 0x03, 0x05, 0x08, 0x07, 0x09, 0x01, 0x00,  // card 12345
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // empty slot
      0x80, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x1F, 0x17, 0x3B, 0x3B, 0x04, 0x15,  // card 2^31
      0x00, 0x00, 0x00, 0x01, 0xFF, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  // year 0xFF: empty
  };
  // 0x80000000 prints as -2147483648, and the year byte 0 gives 2000. The all-0xFF slot and the
  // record whose year byte is 0xFF are left out entirely.
  EXPECT_EQ(formatAccessRecords(records, 4), "12345,1,0,2026-3-5 8:7:9,-2147483648,4,21,2000-12-31 23:59:59,");
  EXPECT_EQ(formatAccessRecords(records + 12, 1), "");
  EXPECT_EQ(formatAccessRecords(records, 0), "");
  // Three-digit fields and the last year a record can carry, as numbers, whatever they mean.
  const uint8_t wide[] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xC8, 0x64, 0x63, 0x0A, 0x00, 0xFE, 0x7B};
  // The card 0xFFFFFFFE is -2, and year byte 0xFE gives 2254. The bytes 0xC8, 0x64 and 0x63 print
  // as 200, 100 and 99, unchecked.
  EXPECT_EQ(formatAccessRecords(wide, 1), "-2,254,123,2254-200-100 99:10:0,");
}
