// The layer's scoped transaction and run lock, as the engines use them.
#include "db/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/testing/temp_database.h"

namespace {

using namespace oledb2;
using zentu::db::RunLock;
using zentu::db::Transaction;
using zentu::db::testing::TempDatabase;

long holidayCount(CADODatabase& db) {
  CADORecordset rs(&db);
  rs.Open("select count(*) as n from MJ_HARDWARE_RESTDAY");
  long n = 0;
  rs.FieldValue("n", n);
  return n;
}

TEST(LayerTransaction, AScopeLeftWithoutCommitUndoesItsStatements) {
  TempDatabase temp("layer-transaction");
  CADODatabase db;
  db.Open(temp.connectionString());
  try {
    Transaction transaction(db);
    db.Execute("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(1,#2026-01-01#,'a')");
    throw std::runtime_error("the step fails halfway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(holidayCount(db), 0);

  {
    Transaction transaction(db);
    db.Execute("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(1,#2026-01-01#,'a')");
    transaction.commit();
  }
  EXPECT_EQ(holidayCount(db), 1);
}

TEST(LayerTransaction, FailuresCarryTheLayersErrorText) {
  TempDatabase temp("layer-transaction");
  CADODatabase db;
  EXPECT_THROW(db.BeginTrans(), CADOException);  // not open
  db.Open(temp.connectionString());
  db.BeginTrans();
  try {
    db.BeginTrans();
    ADD_FAILURE() << "a nested begin was accepted";
  } catch (const CADOException& e) {
    EXPECT_EQ(db.GetLastErrorString().rfind("Connection String = " + temp.connectionString() + "\n", 0), 0u);
  }
  db.RollbackTrans();
  EXPECT_THROW(db.CommitTrans(), CADOException);
}

TEST(LayerRunLock, HeldForItsScopeAndRefusedToOthersMeanwhile) {
  TempDatabase temp("layer-run-lock");
  CADODatabase first, second;
  first.Open(temp.connectionString());
  second.Open(temp.connectionString());
  {
    RunLock lock(first, zentu::db::kAttendanceRunLock);
    EXPECT_TRUE(lock.held());
    RunLock refused(second, zentu::db::kAttendanceRunLock);
    EXPECT_FALSE(refused.held());
    RunLock otherKind(second, zentu::db::kPatrolRunLock);
    EXPECT_TRUE(otherKind.held());
  }
  RunLock after(second, zentu::db::kAttendanceRunLock);
  EXPECT_TRUE(after.held());
}

}  // namespace
