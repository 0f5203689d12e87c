/*
 * Checks the byte-level rules for every controller field kind: integers keep their low bits,
 * doubles wrap into 32 bits, IPv4 texts fill four bytes, texts are zero-padded and cut on whole
 * GBK characters, dates become year-month-day bytes and time tables become hex. Each case writes a
 * field and then reads it back, and most cases surround the field with guard bytes to show that no
 * write strays outside it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "device/field_rules.h"
#include "platform/common/codepage.h"

using namespace zentu::device;

// A byte field keeps the written value modulo 256, so 300 reads as 44, -1 as 255 and -32768 as 0.
TEST(FieldRules, NumbersKeepTheirLowBits) {
  uint8_t b = 0;
  const struct {
    long written;
    int16_t read;
  } bytes[] = {{0, 0}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}, {-32768, 0}};
  for (const auto& c : bytes) {
    writeByteField(&b, c.written);
    EXPECT_EQ(readByteField(&b), c.read) << c.written;
  }

  uint8_t w[2] = {};
  const struct {
    long written;
    int32_t read;
  } words[] = {{258, 258}, {65535, 65535}, {65536, 0}, {-1, 65535}, {70000, 4464}};
  for (const auto& c : words) {
    writeU16Field(w, c.written);
    EXPECT_EQ(readU16Field(w), c.read) << c.written;
  }
  // 258 is 0x0102, and the first byte holds the high half, so the field is big-endian.
  writeU16Field(w, 258);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);
}

// A double is cut toward zero and then taken modulo 2^32. So 12345.9 reads 12345, -0.5 reads 0,
// 4294967297.7 reads 1, and -4294967297 reads 4294967295, because that is -2·2^32 + 4294967295.
// NaN and both infinities store 0.
TEST(FieldRules, DoublesTruncateToLow32Bits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double written;
    double read;
  } cases[] = {
      {4294967295.0, 4294967295.0}, {4294967296.0, 0.0}, {-1.0, 4294967295.0}, {12345.9, 12345.0},
      {-0.5, 0.0},                  {4294967297.7, 1.0}, {1e30, std::fmod(1e30, 4294967296.0)},
      {-4294967297.0, 4294967295.0}, {std::nan(""), 0.0}, {inf, 0.0}, {-inf, 0.0},
  };
  uint8_t f[4];
  for (const auto& c : cases) {
    writeU32Field(f, c.written);
    EXPECT_EQ(readU32Field(f), c.read) << c.written;
  }
  // The largest value fills all four bytes with 0xFF.
  writeU32Field(f, 4294967295.0);
  EXPECT_EQ((std::array<uint8_t, 4>{f[0], f[1], f[2], f[3]}), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// A lone part goes to the last byte ("7"), and with two parts ("10.1") the first goes to the first
// byte and the second to the last. Text that is not a number reads 0. A number is taken from its
// leading digits and cut to a byte, so "3x" gives 3, "256" gives 0 and "-1" gives 255. Parts after
// the fourth are ignored.
TEST(FieldRules, Ipv4Texts) {
  const struct {
    const char* text;
    std::array<uint8_t, 4> bytes;
    const char* reads;
  } cases[] = {
      {"192.168.1.20", {0xC0, 0xA8, 0x01, 0x14}, "192.168.1.20"},
      {"", {0, 0, 0, 0}, "0.0.0.0"},
      {"10.1", {0x0A, 0, 0, 0x01}, "10.0.0.1"},
      {"7", {0, 0, 0, 7}, "0.0.0.7"},
      {"a.b.c.d", {0, 0, 0, 0}, "0.0.0.0"},
      {"256.-1.3x.4", {0, 255, 3, 4}, "0.255.3.4"},
      {"1.2.3.4.5.6.7.8", {1, 2, 3, 4}, "1.2.3.4"},  // extra parts never reach past the field
      {"1..3", {1, 0, 0, 3}, "1.0.0.3"},
  };
  for (const auto& c : cases) {
    // Guard bytes either side catch a write outside the four bytes.
    std::array<uint8_t, 6> buf{0xEE, 9, 9, 9, 9, 0xEE};
    writeIpv4Field(buf.data() + 1, c.text);
    EXPECT_EQ((std::array<uint8_t, 4>{buf[1], buf[2], buf[3], buf[4]}), c.bytes) << c.text;
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[5], 0xEE);
    EXPECT_EQ(readIpv4Field(buf.data() + 1), c.reads) << c.text;
  }
}

// storedBytes is how many bytes hold text. Every byte after it up to the width must be zero, and
// the guard byte at the width must be untouched.
TEST(FieldRules, TextsZeroPadAndCutOnWholeCharacters) {
  const struct {
    const char* written;
    size_t width;
    const char* reads;
    size_t storedBytes;
  } cases[] = {
      {"AB", 4, "AB", 2},
      {"ABCDEFG", 4, "ABCD", 4},
      {"", 4, "", 0},
      {"门禁A", 4, "门禁", 4},        // two GBK characters fill the field exactly
      {"A门禁", 4, "A门", 3},         // the second character would be cut in half
      {"www.example.com.cn.xx", 20, "www.example.com.cn.x", 20},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buf(c.width + 1, 0xAA);  // last byte is a guard
    writeTextField(buf.data(), c.width, c.written);
    EXPECT_EQ(readTextField(buf.data(), c.width), c.reads) << c.written;
    for (size_t i = c.storedBytes; i < c.width; ++i) EXPECT_EQ(buf[i], 0) << c.written << " byte " << i;
    EXPECT_EQ(buf[c.width], 0xAA) << c.written;
  }
  // The image holds GBK, the controllers' own code page.
  uint8_t name[10];
  // The UTF-8 input is stored as GBK: two characters in four bytes, and the rest of the ten-byte
  // field stays zero.
  writeTextField(name, 10, "张三");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 4), zentu::utf8ToGbk("张三"));
}

// With no zero byte inside the width, the read takes exactly the width, so the fifth byte 'Q' is
// not part of the text.
TEST(FieldRules, TextFieldReadStopsAtWidthWithoutZero) {
  const uint8_t full[5] = {'W', 'X', 'Y', 'Z', 'Q'};
  EXPECT_EQ(readTextField(full, 4), "WXYZ");
}

// A date is accepted with '-' or '/', with surrounding spaces and with a valid time after it. A
// two-digit year is accepted too: 26 means 2026 and 99 means 1999. Impossible calendar days, mixed
// separators, trailing characters, an hour of 25, and years written with three digits or with
// leading zeros are all refused.
TEST(FieldRules, DateTexts) {
  const struct {
    const char* text;
    bool parses;
    CivilDate date;
  } cases[] = {
      {"2026-03-05", true, {2026, 3, 5}},
      {"2026/3/5", true, {2026, 3, 5}},
      {"26-03-05", true, {2026, 3, 5}},  // what reading the field gives back
      {"99-12-31", true, {1999, 12, 31}},
      {" 2024-02-29 ", true, {2024, 2, 29}},
      {"2026-03-05 08:07:09", true, {2026, 3, 5}},
      {"2026-03-05 8:07", true, {2026, 3, 5}},
      {"2023-02-29", false, {}},
      {"2026-13-01", false, {}},
      {"2026-00-10", false, {}},
      {"2026-04-31", false, {}},
      {"2026-03", false, {}},
      {"2026-03/05", false, {}},
      {"2026-03-05x", false, {}},
      {"2026-03-05 25:00", false, {}},
      {"no date", false, {}},
      {"", false, {}},
      {"202-03-05", false, {}},
      {"0026-03-05", false, {}},
  };
  for (const auto& c : cases) {
    // got is checked only when the parse succeeds, so a refused text may leave it in any state.
    CivilDate got{0, 0, 0};
    EXPECT_EQ(parseDateText(c.text, got), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(got.year, c.date.year) << c.text;
      EXPECT_EQ(got.month, c.date.month) << c.text;
      EXPECT_EQ(got.day, c.date.day) << c.text;
    }
  }
}

// The field is three bytes: year modulo 100, month and day. Text that does not parse stores the
// fallback, so 2031-07-09 becomes {31, 7, 9}. The read gives two digits per part.
TEST(FieldRules, DateFieldStoresTwoDigitYearOrFallback) {
  const CivilDate fallback{2031, 7, 9};
  const struct {
    const char* text;
    std::array<uint8_t, 3> bytes;
    const char* reads;
  } cases[] = {
      {"2026-03-05", {26, 3, 5}, "26-03-05"},
      {"2005/1/2", {5, 1, 2}, "05-01-02"},
      {"26-03-05", {26, 3, 5}, "26-03-05"},
      {"not a date", {31, 7, 9}, "31-07-09"},
  };
  for (const auto& c : cases) {
    // The starting bytes of 1 show that all three bytes are overwritten.
    uint8_t f[3] = {1, 1, 1};
    writeDateField(f, c.text, fallback);
    EXPECT_EQ((std::array<uint8_t, 3>{f[0], f[1], f[2]}), c.bytes) << c.text;
    EXPECT_EQ(readDateField(f), c.reads) << c.text;
  }
}

TEST(FieldRules, TimeHexConvertsPairsUntilTheFirstBadOne) {
  // The 48 pairs run 00 to 2F, so a converted byte equals its own index. The tail is lowercase to
  // show that case does not matter when writing.
  const std::string all = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                          "202122232425262728292a2b2c2d2e2f";
  ASSERT_EQ(all.size(), 96u);
  const struct {
    std::string text;
    size_t converted;
  } cases[] = {
      {all, 48},
      {all.substr(0, 95), 47},            // an odd last digit is no pair
      {all + "FFFF", 48},                 // beyond 96 digits nothing more is written
      {all.substr(0, 10) + "G1" + all.substr(12), 5},
      {"", 0},
  };
  for (const auto& c : cases) {
    uint8_t table[kTimeTableBytes + 1];
    std::fill(std::begin(table), std::end(table), 0xEE);
    writeTimeHexField(table, c.text);
    for (size_t i = 0; i < kTimeTableBytes; ++i)
      EXPECT_EQ(table[i], i < c.converted ? i : 0xEE) << c.text << " byte " << i;
    EXPECT_EQ(table[kTimeTableBytes], 0xEE);
  }
  uint8_t table[kTimeTableBytes];
  writeTimeHexField(table, all);
  std::string upper = all;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Reading gives two uppercase hex digits per byte, whatever case was written.
  EXPECT_EQ(readTimeHexField(table), upper);
}

// 2026 gives 26 and 1999 gives 99, but 12345 gives 34, not 45, so this is not simply the year
// modulo 100. 100 gives 0 and -5 gives 5.
TEST(FieldRules, YearKeepsThirdAndFourthPrintedDigits) {
  const struct {
    long written;
    int16_t read;
  } cases[] = {{2026, 26}, {1999, 99}, {7, 7}, {2000, 0}, {12345, 34}, {-5, 5}, {100, 0}};
  for (const auto& c : cases) {
    uint8_t y = 0xEE;
    writeYearField(&y, c.written);
    EXPECT_EQ(readByteField(&y), c.read) << c.written;
  }
}
