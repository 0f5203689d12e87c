/*
 * Checks the conversions that turn database values into controller bytes: the 16-bit address taken
 * from a coding, whether a coding's records carry names, dotted IPv4 text, three-byte dates and
 * the permission number. Each test runs a table of cases and compares the results byte for byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sync/controller_images.h"

namespace zentu::sync {
namespace {

// Copies n bytes into a vector so EXPECT_EQ can compare and print them as a whole.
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
  // 99999 keeps all five digits but exceeds 65535, so only its low 16 bits, 34463, remain; -12
  // wraps the same way to 65524.
  for (const Case& c : cases) EXPECT_EQ(controllerAddress(c.coding), c.address) << c.coding;
}

TEST(CodingTakesNames, WhenItsDecimalTextBeginsWithThree) {
  EXPECT_TRUE(codingTakesNames(3));
  EXPECT_TRUE(codingTakesNames(30001));
  EXPECT_FALSE(codingTakesNames(13));
  // The decimal text of -3 begins with a minus sign, not a 3, so it takes no names.
  EXPECT_FALSE(codingTakesNames(-3));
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
  // In the last case -1 and 256 keep only their low byte, 0xFF and 0x00, and the part "x" reads as
  // 0.
  for (const Case& c : cases) {
    protocol::Ipv4Bytes out = addressBytes(c.text);
    EXPECT_EQ(bytes(out.data(), 4), c.expected) << c.text;
  }
}

std::vector<uint8_t> bytes(const protocol::Date3& d) { return {d.year, d.month, d.day}; }

TEST(DateBytes, TimeScaleIsBinaryHolidayIsDecimalDigits) {
  struct Case {
    protocol::Date3 date;
    std::vector<uint8_t> expected;
  } cases[] = {
      {timeScaleDate(2026, 3, 5), {0x1A, 0x03, 0x05}},
      {timeScaleDate(2023, 12, 31), {0x17, 0x0C, 0x1F}},
      // A year before 2000 keeps the last six hexadecimal characters of the text.
      {timeScaleDate(1999, 12, 31), {0xFF, 0x0C, 0x1F}},
      {holidayDate("20231225"), {0x23, 0x12, 0x25}},
      {holidayDate("20260305"), {0x26, 0x03, 0x05}},
      {holidayDate(""), {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(c.date), c.expected);
}

TEST(PermissionNumber, DoorInTopFourBitsGroupInLowTwelve) {
  EXPECT_EQ(permissionNumber(1, 2), 0x1002);
  EXPECT_EQ(permissionNumber(4, 4095), 0x4FFF);
  // Door 16 shifted into the top four bits is 0x10000, which falls outside 16 bits, leaving only
  // group 1.
  EXPECT_EQ(permissionNumber(16, 1), 0x0001);  // computed in 16 bits
}

}  // namespace
}  // namespace zentu::sync
