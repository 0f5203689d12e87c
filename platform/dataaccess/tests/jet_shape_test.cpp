/*
 * Tests shapeOf. It turns a dialect statement into text with numbered ?n placeholders plus the
 * values taken out, so statements differing only in values share a shape. Statements it cannot
 * shape give no result.
 */
#include "platform/dataaccess/jet_shape.h"

#include <gtest/gtest.h>

namespace zentu::dataaccess {
namespace {

// Joins values with |, quoting text and printing the rest as integers. Dates appear as their
// canonical text.
std::string valuesText(const std::vector<Value>& values) {
  std::string out;
  for (const Value& v : values) {
    if (!out.empty()) out += "|";
    out += v.kind == Value::Text ? "'" + v.text + "'" : std::to_string(v.integer);
  }
  return out;
}

// Date literals come out as canonical text and '' as one quote. Select-list items, top n and
// column positions in order by stay, but a string in order by and a function's unit argument
// become parameters. -5 becomes -?1 with 5. Digits inside names such as x8 or a8b stay.
TEST(JetShape, LiftsValuesWhereTheyAreOnlyValues) {
  struct Case {
    const char* jet;
    const char* shape;
    const char* values;
  } cases[] = {
      {"update KAOQ_DATA set deal=1 where gzkh='10005' and date8=#2024-3-1# and time8<='07:44'",
       "update KAOQ_DATA set deal=?1 where gzkh=?2 and date8=?3 and time8<=?4",
       "1|'10005'|'2024-03-01 00:00:00'|'07:44'"},
      {"insert into r(a,b,c) values(5,'O''Brien',#08:00#)", "insert into r(a,b,c) values(?1,?2,?3)",
       "5|'O'Brien'|'1899-12-30 08:00:00'"},
      // The result columns, the ordering and top n stay as written.
      {"select top 1 deal,'x' as k,3 from t where a=2 order by 1,'y'",
       "select top 1 deal,'x' as k,3 from t where a=?1 order by 1,?2", "2|'y'"},
      {"select a from t where b=1 order by abs(datediff('n',d,#2024-03-01 08:05:00#)), 2",
       "select a from t where b=?1 order by abs(datediff(?2,d,?3)), 2", "1|'n'|'2024-03-01 08:05:00'"},
      {"select a from t where b in (select top 2 c from u where d=7 order by 1) and e=8",
       "select a from t where b in (select top 2 c from u where d=?1 order by 1) and e=?2", "7|8"},
      {"select (select max(x) from u where y=1) from t where z=2", "select (select max(x) from u where y=1) from t where z=?1", "2"},
      {"select a from t where b=1 group by a having count(*)>2", "select a from t where b=?1 group by a having count(*)>2", "1"},
      {"select a from t where b=1 union select a from u where c=2", "select a from t where b=?1 union select a from u where c=?2",
       "1|2"},
      // Names, functions' words, patterns, numbers that are not whole or too long.
      {"select * from [t 1] where \"c'd\"=`e` and x like 'a%' and y=1.5 and z=1234567890123456789 and w=0x10",
       "select * from [t 1] where \"c'd\"=`e` and x like 'a%' and y=1.5 and z=1234567890123456789 and w=0x10", ""},
      {"delete from t where time8=-5 and datediff('d',d,#2024-03-01#)<=0",
       "delete from t where time8=-?1 and datediff(?2,d,?3)<=?4", "5|'d'|'2024-03-01 00:00:00'|0"},
      {"select x8 from t where a8b=8;", "select x8 from t where a8b=?1;", "8"},
  };
  // Every case must shape, and both the text and the extracted values must match.
  for (const Case& c : cases) {
    const std::optional<StatementShape> shape = shapeOf(c.jet);
    ASSERT_TRUE(shape) << c.jet;
    EXPECT_EQ(shape->text, c.shape) << c.jet;
    EXPECT_EQ(valuesText(shape->values), c.values) << c.jet;
  }
}

// Unshaped statements include DDL, with, any placeholder style already present, unclosed strings
// or dates, an impossible date, several statements, and empty text.
TEST(JetShape, LeavesOtherStatementsAsWritten) {
  for (const char* jet : {
           "create table t(a integer default 0)",
           "with x as (select 1) select * from x",
           "select * from t where a=? and b=1",
           "select * from t where a=:a",
           "select * from t where a=@a",
           "select * from t where a=$a",
           "select * from t where a='open",
           "select * from t where d=#2026-02-30#",
           "select * from t where d=#2026-02-03",
           "delete from t where a=1; delete from u where b=2",
           "",
       })
    EXPECT_FALSE(shapeOf(jet)) << jet;
}

}  // namespace
}  // namespace zentu::dataaccess
