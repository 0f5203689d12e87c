/*
 * Checks the line-matching rules and the SearchSession state machine against a FakeEditorFinder
 * whose window holds a line list and records what the session asks of it. Each SearchSession test
 * starts a search with startSearch, then steps with searchNext or searchPrevious, and inspects the
 * returned message, the hit list, nextLine and the two button flags. The window's top, selections,
 * caret scrolls and its open, text-control and answersLeft switches let a test see what the
 * session asked for and cut the editor off mid-search. The tests also cover validation, byte
 * limits, multibyte boundaries and edits that stop stepping.
 */
#include <gtest/gtest.h>

#include "tools/find/search_session.h"
#include "tools/find/tests/fake_editor.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Builds a full SearchCriteria from four parallel arrays, so one table row shows every string, its
// check box and its connective side by side.
SearchCriteria criteria(std::array<const char*, 4> strings, std::array<bool, 4> use, std::array<int, 4> connective) {
  SearchCriteria c;
  for (int i = 0; i < 4; ++i) c.strings[i] = strings[i];
  c.use = use;
  c.connective = connective;
  return c;
}

// Only string 1 is set; the other strings, check boxes and connectives keep SearchCriteria's
// defaults.
SearchSession sessionFor(const char* string1) {
  SearchSession session;
  session.criteria.strings[0] = string1;
  return session;
}

}  // namespace

// Each row pairs a line with criteria and the expected result of lineMatches, so a new connective
// rule needs only a new row.
TEST(LineMatch, ConnectivesAndCheckBoxes) {
  constexpr bool T = true, F = false;
  struct Case {
    const char* line;
    SearchCriteria criteria;
    bool want;
  } cases[] = {
      {"card 77 door 2", criteria({"card", "", "", ""}, {T, F, F, F}, {kOr, kOr, kOr, kOr}), true},
      {"door 2", criteria({"card", "", "", ""}, {T, F, F, F}, {kOr, kOr, kOr, kOr}), false},
      // "和": both strings on the same line.
      {"card 77 door 2", criteria({"card", "door", "", ""}, {T, T, F, F}, {kOr, kAnd, kOr, kOr}), true},
      {"card 77", criteria({"card", "door", "", ""}, {T, T, F, F}, {kOr, kAnd, kOr, kOr}), false},
      // An unchecked string does not count, whatever it holds.
      {"card 77", criteria({"card", "door", "", ""}, {T, F, F, F}, {kOr, kAnd, kOr, kOr}), true},
      // "或": at least one of the checked "或" strings, besides string 1.
      {"card 77 door", criteria({"card", "door", "gate", ""}, {T, T, T, F}, {kOr, kOr, kOr, kOr}), true},
      {"card 77 gate", criteria({"card", "door", "gate", ""}, {T, T, T, F}, {kOr, kOr, kOr, kOr}), true},
      {"card 77", criteria({"card", "door", "gate", ""}, {T, T, T, F}, {kOr, kOr, kOr, kOr}), false},
      {"door gate", criteria({"card", "door", "gate", ""}, {T, T, T, F}, {kOr, kOr, kOr, kOr}), false},
      // Mixed: the "和" string is required and one "或" string is enough.
      {"card err door", criteria({"card", "door", "gate", "err"}, {T, T, T, T}, {kOr, kOr, kOr, kAnd}), true},
      {"card door", criteria({"card", "door", "gate", "err"}, {T, T, T, T}, {kOr, kOr, kOr, kAnd}), false},
      {"card err", criteria({"card", "door", "gate", "err"}, {T, T, T, T}, {kOr, kOr, kOr, kAnd}), false},
      // Case-sensitive, and never inside a multibyte character (门 is E9 97 A8).
      {"Card", criteria({"card", "", "", ""}, {T, F, F, F}, {kOr, kOr, kOr, kOr}), false},
      {"门", criteria({"\x97\xA8", "", "", ""}, {T, F, F, F}, {kOr, kOr, kOr, kOr}), false},
      {"开门", criteria({"门", "", "", ""}, {T, F, F, F}, {kOr, kOr, kOr, kOr}), true},
  };
  // The line is streamed into the failure message because several rows share the same criteria.
  for (const auto& c : cases) EXPECT_EQ(lineMatches(c.line, c.criteria), c.want) << c.line;
}

// A failed validation must leave the earlier hit, the resume line and the buttons exactly as they
// were.
TEST(SearchSession, ValidationReportsFirstProblemAndChangesNothing) {
  constexpr bool T = true, F = false;
  struct Case {
    SearchCriteria criteria;
    std::string want;
  } cases[] = {
      {criteria({"a", "b", "c", "d"}, {F, F, F, F}, {}), search_messages::kNoCondition},
      {criteria({"", "", "", ""}, {T, F, F, F}, {}), "字符串1不能为空！"},
      // String 2 is fine; the lowest empty checked string is reported.
      {criteria({"a", "b", "", ""}, {T, T, T, T}, {}), "字符串3不能为空！"},
      {criteria({"a", "", "", ""}, {T, F, F, T}, {}), "字符串4不能为空！"},
  };
  for (const auto& c : cases) {
    FakeEditorFinder finder;
    finder.window.lines = {"a", "a"};
    SearchSession session = sessionFor("a");
    ASSERT_EQ(session.startSearch(finder), "");  // a hit, so there is state to keep
    session.criteria = c.criteria;
    EXPECT_EQ(session.startSearch(finder), c.want);
    EXPECT_EQ(session.hits(), std::vector<size_t>{0});
    EXPECT_EQ(session.nextLine(), 1u);
    EXPECT_TRUE(session.nextEnabled);
  }
}

// The window's top follows every showLineAtTop request, so it shows which hit was displayed.
TEST(SearchSession, StepsForwardAndBackThroughHits) {
  FakeEditorFinder finder;
  finder.window.lines = {"open 1", "close", "open 2", "open 3"};
  SearchSession session = sessionFor("open");

  EXPECT_EQ(session.startSearch(finder), "");
  EXPECT_EQ(finder.window.top, 0);
  EXPECT_TRUE(session.previousEnabled);
  EXPECT_TRUE(session.nextEnabled);

  EXPECT_EQ(session.searchNext(finder), "");
  EXPECT_EQ(finder.window.top, 2);
  // A hit on the last line: back is possible, forward is not.
  EXPECT_EQ(session.searchNext(finder), "");
  EXPECT_EQ(finder.window.top, 3);
  EXPECT_TRUE(session.previousEnabled);
  EXPECT_FALSE(session.nextEnabled);
  // searchNext appends each hit it shows, building the history that searchPrevious walks back
  // through.
  EXPECT_EQ(session.hits(), (std::vector<size_t>{0, 2, 3}));

  EXPECT_EQ(session.searchPrevious(finder), "");
  EXPECT_EQ(finder.window.top, 2);
  // Going back drops the last hit from the list and shows the one before it.
  EXPECT_EQ(session.hits(), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(session.searchPrevious(finder), "");
  EXPECT_EQ(finder.window.top, 0);
  // Back from the first hit shows that hit again.
  EXPECT_EQ(session.searchPrevious(finder), "");
  EXPECT_EQ(finder.window.top, 0);
  EXPECT_EQ(session.hits(), std::vector<size_t>{0});

  // A new search starts over from line 0 with a new hit list.
  EXPECT_EQ(session.searchNext(finder), "");
  EXPECT_EQ(session.startSearch(finder), "");
  EXPECT_EQ(session.hits(), std::vector<size_t>{0});
}

// A failed step keeps the earlier state; a failed new search clears it.
TEST(SearchSession, NoFurtherMatchKeepsTheHitsAndTheButtons) {
  FakeEditorFinder finder;
  finder.window.lines = {"x", "open", "x"};
  SearchSession session = sessionFor("open");
  ASSERT_EQ(session.startSearch(finder), "");
  EXPECT_EQ(session.searchNext(finder), search_messages::kNoMatch);
  EXPECT_EQ(session.hits(), std::vector<size_t>{1});
  EXPECT_TRUE(session.previousEnabled);
  EXPECT_TRUE(session.nextEnabled);

  session.criteria.strings[0] = "absent";
  EXPECT_EQ(session.startSearch(finder), search_messages::kNoMatch);
  EXPECT_TRUE(session.hits().empty());
  EXPECT_FALSE(session.previousEnabled);
  EXPECT_FALSE(session.nextEnabled);
}

TEST(SearchSession, MissingOrSpeechlessEditorReportsFileNotOpen) {
  struct Case {
    const char* name;
    bool open, hasText;
    int answers;  // requests answered before the window disappears
  } cases[] = {
      {"no editor window", false, true, -1},
      {"window without text control", true, false, -1},
      {"window closed during the search", true, true, 5},
  };
  for (const auto& c : cases) {
    FakeEditorFinder finder;
    finder.window.lines = {"open", "x", "x", "x", "x", "x", "open"};
    SearchSession session = sessionFor("open");
    ASSERT_EQ(session.startSearch(finder), "") << c.name;
    finder.window.open = c.open;
    finder.window.hasTextControl = c.hasText;
    finder.window.answersLeft = c.answers;
    EXPECT_EQ(session.searchNext(finder), search_messages::kFileNotOpen) << c.name;
    EXPECT_EQ(session.nextLine(), 0u) << c.name;
    EXPECT_FALSE(session.previousEnabled) << c.name;
    EXPECT_FALSE(session.nextEnabled) << c.name;
  }
}

// The line that is searched here has no selection and no caret scroll unless markHit is set.
TEST(SearchSession, MarkHitSelectsTheLineStart) {
  FakeEditorFinder finder;
  finder.window.lines = {"x", "2024-01-01 open"};
  SearchSession session = sessionFor("open");
  ASSERT_EQ(session.startSearch(finder), "");
  EXPECT_TRUE(finder.window.selections.empty());
  EXPECT_EQ(finder.window.caretScrolls, 0);

  session.markHit = true;
  ASSERT_EQ(session.startSearch(finder), "");
  using Sel = std::tuple<size_t, size_t, size_t>;
  EXPECT_EQ(finder.window.selections, (std::vector<Sel>{{1, 0, 0}, {1, 0, 8}}));
  EXPECT_EQ(finder.window.caretScrolls, 1);
}

// Each line is read through the 1023-byte limit, and a match must fit entirely inside it.
TEST(SearchSession, LinesAreJudgedOnTheirFirst1023Bytes) {
  const std::string pad1018(1018, '.');
  struct Case {
    const char* name;
    std::string line;
    const char* needle;
    bool found;
  } cases[] = {
      {"ends on byte 1023", pad1018 + "NEEDLE", "NEEDL", true},
      {"ends on byte 1024", pad1018 + ".NEEDLE", "NEEDL", false},
      // 门 would take bytes 1022 to 1024: it is dropped whole, not half-read.
      {"character across the cut", std::string(1021, '.') + "门", "门", false},
      {"invalid bytes before the string", "\xFF\xFE\xE9\x97 door", "door", true},
      {"string made of invalid bytes", "a\xFF\xFE", "\xFF\xFE", true},
  };
  for (const auto& c : cases) {
    FakeEditorFinder finder;
    finder.window.lines = {c.line};
    SearchSession session = sessionFor(c.needle);
    // A found string gives an empty message; anything else must be kNoMatch, not a file error.
    EXPECT_EQ(session.startSearch(finder), c.found ? "" : search_messages::kNoMatch) << c.name;
  }
}

// Editing a check box or choosing another file stops stepping without touching the criteria or the
// hit list.
TEST(SearchSession, ChangingAStringBoxStopsStepping) {
  FakeEditorFinder finder;
  finder.window.lines = {"open", "open"};
  SearchSession session = sessionFor("open");
  ASSERT_EQ(session.startSearch(finder), "");
  session.useChanged(2, true);
  EXPECT_TRUE(session.criteria.use[2]);
  EXPECT_FALSE(session.previousEnabled);
  EXPECT_FALSE(session.nextEnabled);

  session.fileChosen("/tmp/other.log");
  EXPECT_EQ(session.nextLine(), 0u);
  EXPECT_EQ(session.hits(), std::vector<size_t>{0}) << "the hit list lasts until the next new search";
}
