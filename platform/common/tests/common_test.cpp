#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "platform/common/codepage.h"
#include "platform/common/json_text.h"
#include "platform/common/strprintf.h"
#include "platform/common/testing/comma_decimal_locale.h"
#include "platform/common/textnum.h"

using namespace zentu;

TEST(TextNum, UnsignedDecimalReading) {
  struct Case {
    const char* text;
    uint32_t want;
  } cases[] = {
      {"12345", 12345u},          {"  42abc", 42u},       {"", 0u},
      {"abc", 0u},                {"-1", 4294967295u},    {"+7", 7u},
      {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"99999999999999999999", 4294967295u},
      {"-4294967296", 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(parseUnsigned32(c.text), c.want) << c.text;
}

TEST(TextNum, SignedDecimalReading) {
  EXPECT_EQ(parseSigned32(" -12x"), -12);
  EXPECT_EQ(parseSigned32("2147483648"), 2147483647);
  EXPECT_EQ(parseSigned32("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(parseSigned32("x"), 0);
}

TEST(TextNum, HexPairsStopAtFirstBadPair) {
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(hexPairsToBytes("0aFFzz11", out, 4), 2u);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 9);  // untouched
  EXPECT_EQ(hexPairsToBytes("123", out, 4), 1u);  // a lone digit is not a pair
  EXPECT_EQ(hexPairsToBytes("0102030405", out, 4), 4u);
}

TEST(TextNum, DecimalNumbersReadTheSameUnderACommaLocale) {
  struct Case {
    const char* text;
    std::optional<double> want;
    size_t used;
  } cases[] = {
      {"1.5", 1.5, 3},        {" \t-0.25 ", -0.25, 7}, {"+2e3x", 2000.0, 4}, {".5", 0.5, 2},
      {"12abc", 12.0, 2},     {"1,5", 1.0, 1},          {"0x10", 0.0, 1},     // hexadecimal is no number
      {"", std::nullopt, 0},  {"abc", std::nullopt, 0}, {"+-1", std::nullopt, 0},
      {"nan", std::nullopt, 0}, {"-inf", std::nullopt, 0}, {"1e999", std::nullopt, 0},
  };
  zentu::testing::CommaDecimalLocale comma;
  for (const Case& c : cases) {
    size_t used = 0;
    EXPECT_EQ(parseLeadingDecimal(c.text, &used), c.want) << c.text;
    if (c.want) EXPECT_EQ(used, c.used) << c.text;
  }
}

TEST(TextNum, DecimalFormattingMatchesPrintfWithAPoint) {
  const double values[] = {0.5, 1.0 / 3, -2.25, 1e20, 123456789012345.0, 1e-7, 0.0};
  std::string fixed[std::size(values)], general[std::size(values)];
  {
    zentu::testing::CommaDecimalLocale comma;
    for (size_t i = 0; i < std::size(values); ++i) {
      fixed[i] = formatFixed(values[i], 2);
      general[i] = formatGeneral(values[i], 15);
    }
  }
  // Under the C locale printf itself writes a point: the texts must agree.
  for (size_t i = 0; i < std::size(values); ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", values[i]);
    EXPECT_EQ(fixed[i], buf);
    std::snprintf(buf, sizeof buf, "%.15g", values[i]);
    EXPECT_EQ(general[i], buf);
  }
}

TEST(Codepage, RoundTripAndWholeCharacterCut) {
  std::string name = "张三丰";  // three double-byte characters in GBK
  std::string gbk = utf8ToGbk(name);
  ASSERT_EQ(gbk.size(), 6u);
  EXPECT_EQ(gbkToUtf8(gbk), name);
  EXPECT_EQ(cutGbk(gbk, 5).size(), 4u);  // never half a character
  EXPECT_EQ(cutGbk(utf8ToGbk("ab张"), 3), "ab");
  // Longer than any one character's conversion: the whole text comes through.
  const std::string line = "www.example.com.cn 门禁控制器 第二号 Sean O'Brien 张三丰";
  EXPECT_EQ(gbkToUtf8(utf8ToGbk(line)), line);
}

TEST(Codepage, InvalidBytesTakeNothingAfterThemAlong) {
  struct Case {
    bool toGbk;
    const char* in;
    const char* want;
  } cases[] = {
      {true, "\xE4" "AB", "?AB"},           // a lead byte without its continuation bytes
      {true, "\xC3" "A", "?A"},
      {true, "a\xE4\xB8", "a?"},             // cut short at the end
      {true, "x\xF0\x9F\x98\x80y", "x?y"},   // a whole character GBK cannot hold
      {false, "\x81" "0ab", "\xEF\xBF\xBD" "0ab"},  // a lead byte before a byte that cannot trail it
      {false, "\x81\x7F" "a", "\xEF\xBF\xBD\x7F" "a"},
      {false, "a\x81", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.toGbk ? utf8ToGbk(c.in) : gbkToUtf8(c.in), c.want) << c.in;
}

TEST(StrPrintf, FormatsLongTexts) {
  std::string big(5000, 'x');
  EXPECT_EQ(strprintf("%s|%d", big.c_str(), 7).size(), 5002u);
  EXPECT_EQ(strprintf("%u", 4294967295u), "4294967295");
}

TEST(JsonText, EscapesWhatJsonRequiresAndKeepsUtf8) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\x01\x1f\x00", 3), "\"\\u0001\\u001f\\u0000\""},
      {"\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendJsonString(out, c.in);
    EXPECT_EQ(out, "x" + c.want) << c.in;
  }
}
