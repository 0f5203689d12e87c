#include <gtest/gtest.h>

#include "tools/notepad/editor_endpoint.h"
#include "tools/notepad/utf8_text.h"

using namespace zentu::tools;

TEST(Utf8Text, CutEndsOnCharacterBoundary) {
  struct Case {
    const char* text;
    size_t max;
    const char* want;
  } cases[] = {
      {"abc", 2, "ab"},
      {"a\xE4\xB8\xAD", 3, "a"},               // 中 needs three bytes: not split
      {"a\xE4\xB8\xAD", 4, "a\xE4\xB8\xAD"},
      {"\xFF\xFE" "ab", 3, "\xFF\xFE" "a"},    // invalid bytes are one character each
      {"a\xE4\xB8", 3, "a\xE4\xB8"},           // truncated sequence: its bytes stand alone
      {"", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cutUtf8(c.text, c.max), c.want) << c.text << " / " << c.max;
}

TEST(Utf8Text, MatchNeverStartsInsideACharacter) {
  struct Case {
    const char* text;
    const char* needle;
    bool want;
  } cases[] = {
      {"door 3 opened", "3 op", true},
      {"Door", "door", false},                       // case-sensitive
      // The tail bytes of 中 (E4 B8 AD) are no character of their own.
      {"\xE4\xB8\xAD", "\xB8\xAD", false},
      {"x\xE4\xB8\xAD", "\xE4\xB8\xAD", true},
      // After an invalid lead the following bytes are characters of their own.
      {"\xE4\xB8" "A", "A", true},
      {"\xC0\xAF", "\xAF", true},                    // overlong form: not a sequence
      {"abc", "", true},
      {"ab", "abc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(containsAtCharacterStart(c.text, c.needle), c.want) << c.text << " / " << c.needle;
}

TEST(EditorRequest, ParsesTheFiveRequestsAndRefusesOthers) {
  struct Case {
    const char* line;
    bool ok;
    EditorRequest::Kind kind;
    size_t line_, a, b;
  } cases[] = {
      {"COUNT", true, EditorRequest::Count, 0, 0, 0},
      {"LINE 7 1023", true, EditorRequest::Line, 7, 1023, 0},
      {"TOP 12\r", true, EditorRequest::Top, 12, 0, 0},
      {"SELECT 3 0 8", true, EditorRequest::Select, 3, 0, 8},
      {"CARET", true, EditorRequest::Caret, 0, 0, 0},
      {"LINE 7", false, {}, 0, 0, 0},
      {"LINE -1 5", false, {}, 0, 0, 0},
      {"TOP 1x", false, {}, 0, 0, 0},
      {"COUNT 1", false, {}, 0, 0, 0},
      {"count", false, {}, 0, 0, 0},
      {"", false, {}, 0, 0, 0},
      {"LINE 99999999999999999999999 1", false, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = parseEditorRequest(c.line);
    ASSERT_EQ(got.has_value(), c.ok) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->kind, c.kind) << c.line;
    EXPECT_EQ(got->line, c.line_) << c.line;
    EXPECT_EQ(got->a, c.a) << c.line;
    EXPECT_EQ(got->b, c.b) << c.line;
  }
}
