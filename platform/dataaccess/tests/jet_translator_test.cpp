/*
 * Tests translateJetSql, which rewrites the dialect into SQL for SQLite or PostgreSQL. It also
 * tests baseTableOf, which names the single table a selection reads from.
 */
#include "platform/dataaccess/jet_translator.h"

#include <gtest/gtest.h>

namespace zentu::dataaccess {
namespace {

// #dates# become quoted canonical text. top n moves to LIMIT n at the end, before any semicolon,
// and also inside subqueries and after distinct. Bare now becomes now(), but not t.now or an
// alias. Brackets become double quotes, and an unnamed derived table is aliased zentu_sub1. --5
// becomes "- -5", so it is not read as a comment. Text inside quotes is untouched.
TEST(JetTranslator, RewritesTheDialect) {
  struct Case {
    const char* jet;
    const char* sql;
  } cases[] = {
      {"select * from t where d=#2026-03-05#", "select * from t where d='2026-03-05 00:00:00'"},
      {"select * from t where d=#2026-3-5 8:7:9#", "select * from t where d='2026-03-05 08:07:09'"},
      {"insert into t(a) values(#2026-03-05 08:00:00#)", "insert into t(a) values('2026-03-05 08:00:00')"},
      {"select top 1 * from kaoq_result", "select * from kaoq_result LIMIT 1"},
      {"SELECT TOP 5 a from t order by a desc", "SELECT a from t order by a desc LIMIT 5"},
      {"select a from t where b=(select top 1 c from u order by c) and d>0",
       "select a from t where b=(select c from u order by c LIMIT 1) and d>0"},
      {"select distinct top 2 a from t", "select distinct a from t LIMIT 2"},
      {"select top 1 a from t;", "select a from t LIMIT 1;"},
      {"insert into r(x,t) values(1,now)", "insert into r(x,t) values(1,now())"},
      {"select now() as now from t", "select now() as now from t"},
      {"select t.now from t", "select t.now from t"},
      {"select [mjjzbh], [id] from v where [id]>3", "select \"mjjzbh\", \"id\" from v where \"id\">3"},
      {"select clng(x) from (select max(a) as x from t) where x is not null",
       "select clng(x) from (select max(a) as x from t) as zentu_sub1 where x is not null"},
      {"select clng(x) from (select max(a) as x from t) as a where x is not null",
       "select clng(x) from (select max(a) as x from t) as a where x is not null"},
      {"select * from (select a from t)", "select * from (select a from t) as zentu_sub1"},
      {"select dateadd('n',--5,#2026-03-05 08:00:00#)", "select dateadd('n',- -5,'2026-03-05 08:00:00')"},
      {"select 'it''s #1# [x] now top 1' from t", "select 'it''s #1# [x] now top 1' from t"},
      {"update t set n='O''Brien' where d=#08:00:00#", "update t set n='O''Brien' where d='1899-12-30 08:00:00'"},
      {"select * from t where time8>'08:00'", "select * from t where time8>'08:00'"},
  };
  for (const Case& c : cases) EXPECT_EQ(translateJetSql(c.jet), c.sql) << c.jet;
}

// One parse, a target per engine: what the server is given where it differs.
TEST(JetTranslator, WritesForPostgreSQL) {
  // With order by, top n becomes FETCH FIRST n ROWS WITH TIES, keeping rows tied with the last
  // one. Each order term without null ordering gets NULLS LAST when descending and NULLS FIRST
  // otherwise, so nulls sort as in SQLite, and an explicit nulls last is kept. Without order by,
  // top still becomes LIMIT. now becomes the timestamp truncated to seconds, and bracket names are
  // lowercased.
  struct Case {
    const char* jet;
    const char* sql;
  } cases[] = {
      {"select top 1 * from kaoq_result", "select * from kaoq_result LIMIT 1"},
      {"SELECT TOP 5 a from t order by a desc",
       "SELECT a from t order by a desc NULLS LAST FETCH FIRST 5 ROWS WITH TIES"},
      {"select a from t where b=(select top 1 c from u order by c) and d>0",
       "select a from t where b=(select c from u order by c NULLS FIRST FETCH FIRST 1 ROWS WITH TIES) and d>0"},
      {"select top 2 a from (select a from t order by a)",
       "select a from (select a from t order by a NULLS FIRST) as zentu_sub1 LIMIT 2"},
      {"select a,b from t order by abs(a-b) desc, b, max(a,1) nulls last",
       "select a,b from t order by abs(a-b) desc NULLS LAST, b NULLS FIRST, max(a,1) nulls last"},
      {"insert into r(x,t) values(1,now)", "insert into r(x,t) values(1,date_trunc('second', LOCALTIMESTAMP))"},
      {"select now() from t", "select date_trunc('second', LOCALTIMESTAMP) from t"},
      {"select t.now from t", "select t.now from t"},
      {"select [MJJZBH], [id] from v where [Id]>3", "select \"mjjzbh\", \"id\" from v where \"id\">3"},
      {"select * from t where d=#2026-3-5 8:7:9#", "select * from t where d='2026-03-05 08:07:09'"},
      {"select dateadd('n',--5,#2026-03-05#)", "select dateadd('n',- -5,'2026-03-05 00:00:00')"},
  };
  for (const Case& c : cases) EXPECT_EQ(translateJetSql(c.jet, SqlTarget::PostgreSQL), c.sql) << c.jet;
}

// An impossible date, an unclosed #, quote or bracket, and a # holding no date each raise
// TranslationError.
TEST(JetTranslator, RefusesMalformedConstants) {
  const char* bad[] = {"select * from t where d=#2026-02-30#", "select * from t where d=#2026-03-05",
                       "select 'open from t", "select [open from t", "select * from t where d=#not a date#"};
  for (const char* sql : bad) EXPECT_THROW(translateJetSql(sql), TranslationError) << sql;
}

// The base table keeps its written case, with brackets dropped and aliases ignored, and a subquery
// in the select list is skipped. Joins, comma lists, derived tables and non-selections give empty
// text.
TEST(JetTranslator, FindsTheBaseTableOfASelection) {
  struct Case {
    const char* sql;
    const char* table;
  } cases[] = {
      {"select top 1 * from kaoq_result", "kaoq_result"},
      {"  SELECT a,b FROM [MJ_RECORD_SKSJ] where a=1", "MJ_RECORD_SKSJ"},
      {"select * from XJ_RESULT as r order by r.gzbhid", "XJ_RESULT"},
      {"select * from t x where x.a=1", "t"},
      {"select (select max(a) from u) from t", "t"},
      {"select a.id from SYS_EMPLOYEE as a,MJ_USER_MACHINE as b where a.kh=b.cardNo", ""},
      {"select * from a inner join b on a.x=b.x", ""},
      {"select * from (select * from t)", ""},
      {"delete from t", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(baseTableOf(c.sql), c.table) << c.sql;
}

}  // namespace
}  // namespace zentu::dataaccess
