#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sync/controller_images.h"

namespace zentu::sync {
namespace {

std::vector<uint8_t> bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(ControllerAddress, KeepsLastFiveDecimalDigits) {
  struct Case {
    int32_t coding;
    uint16_t address;
  } cases[] = {
      {123, 123},
      {12345, 12345},
      {123456789, 56789},
      {987656789, 56789},  // differs only before the last five digits
      {100001, 1},
      {99999, 99999 & 0xFFFF},  // beyond 16 bits: the low 16 bits
      {-12, static_cast<uint16_t>(-12)},
  };
  for (const Case& c : cases) EXPECT_EQ(controllerAddress(c.coding), c.address) << c.coding;
}

TEST(CardHolderRecord, NamesOnlyForCodingsBeginningWithThree) {
  EXPECT_TRUE(codingTakesNames(3));
  EXPECT_TRUE(codingTakesNames(30001));
  EXPECT_FALSE(codingTakesNames(13));
  EXPECT_FALSE(codingTakesNames(-3));

  uint8_t out[21];
  std::memset(out, 0xAA, sizeof out);
  cardHolderRecord(4294967295u, 1234, 258, 0x1002, false, "ignored", out);
  EXPECT_EQ(bytes(out, 12), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x04, 0xD2, 0x01, 0x02, 0x10, 0x02}));
  EXPECT_EQ(out[12], 0xAA) << "a 12-byte record must not touch the name field";

  cardHolderRecord(12345, 0, 1, 2, true, "Li", out);
  EXPECT_EQ(bytes(out + 12, 9), (std::vector<uint8_t>{'L', 'i', 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CardHolderRecord, LongNameIsCutOnAWholeCharacterInTheControllersCodePage) {
  uint8_t out[21];
  // Five two-byte characters: only four fit in 9 bytes; the ninth byte stays zero.
  cardHolderRecord(1, 0, 0, 0, true, "\u5f20\u4e09\u674e\u56db\u738b", out);
  EXPECT_EQ(out[12], 0xD5);  // first byte of the first character in GBK
  EXPECT_NE(out[19], 0);
  EXPECT_EQ(out[20], 0);
  cardHolderRecord(1, 0, 0, 0, true, "ABCDEFGHIJKL", out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 12), 9), "ABCDEFGHI");
}

TEST(AddressBytes, DottedPartsAsSignedNumbersAtMostFour) {
  struct Case {
    const char* text;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"192.168.1.20", {0xC0, 0xA8, 0x01, 0x14}},
      {"10.0.0.1.99", {10, 0, 0, 1}},
      {"10.1", {10, 1, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"-1.256.x.7", {0xFF, 0x00, 0x00, 0x07}},
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    addressBytes(c.text, out);
    EXPECT_EQ(bytes(out, 4), c.expected) << c.text;
  }
}

TEST(DateBytes, TimeScaleIsBinaryHolidayIsDecimalDigits) {
  uint8_t out[3];
  timeScaleDate(2026, 3, 5, out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x1A, 0x03, 0x05}));
  timeScaleDate(2023, 12, 31, out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x17, 0x0C, 0x1F}));
  // A year before 2000 keeps the last six hexadecimal characters of the text.
  timeScaleDate(1999, 12, 31, out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0xFF, 0x0C, 0x1F}));

  holidayDate("20231225", out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x23, 0x12, 0x25}));
  holidayDate("20260305", out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x26, 0x03, 0x05}));
  holidayDate("", out);
  EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(PermissionNumber, DoorInTopFourBitsGroupInLowTwelve) {
  EXPECT_EQ(permissionNumber(1, 2), 0x1002);
  EXPECT_EQ(permissionNumber(4, 4095), 0x4FFF);
  EXPECT_EQ(permissionNumber(16, 1), 0x0001);  // computed in 16 bits
}

}  // namespace
}  // namespace zentu::sync
