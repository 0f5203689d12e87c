// A fresh database with the reference schema per test, and small helpers to
// seed it and read back what a run wrote.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attendance/run_state.h"
#include "db/oledb2.h"
#include "db/testing/temp_database.h"

namespace zentu::attendance::testing {

// One kaoq_result row as the tests compare it.
struct ResultView {
  std::optional<int> isRest;  // nullopt when NULL
  std::string restName;
  int num = 0;
  long shiftNo = 0;
  std::array<std::string, 16> texts;  // positions 7 to 22
  int lateMinutes = 0, earlyMinutes = 0, overtimeMinutes = 0;
  double absence = 0;
  int absentCount = 0, lateCount = 0, earlyCount = 0;
  double attended = 0;
  long leaveCount = 0;
};

struct Leave {
  const char* kind;  // lb
  const char* from;
  const char* to;
};

class AttendanceDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a statement on the test's own connection; fails the test on error.
  void exec(const std::string& sql);
  long count(const std::string& sql);  // first column of the first row

  void addEmployee(long id, const std::string& card, const std::string& employeeNo = "", long department = 1);
  // A collected punch waiting for import (KAOQ_SKSJ).
  void addNewPunch(const std::string& card, const std::string& day, const std::string& time);
  void addLeave(long employeeId, const std::string& day, const Leave& leave);
  void addHoliday(long no, const std::string& day, const std::string& name);
  // 08:00-17:00 one period, or 08:00-12:00 and 13:00-17:00 with num 4; 5/30
  // minute tolerances, 0.5 absence charges, overtime from 30 minutes after the end.
  void setFixedHoursSettings();
  // Tolerances 5 (clock-in), 5 (clock-out), 30 (late and early limit).
  void setShiftSettings();
  void addShift(long shiftNo, const char* flag0, std::array<const char*, 4> begins, std::array<const char*, 4> ends,
                std::array<const char*, 3> flags, int punchesPerDay);
  void schedule(long employeeId, const std::string& day, long shiftNo);

  RunParameters parameters(const std::string& start, const std::string& end, std::optional<int> restMode = 0) const;
  int16_t runFixedHours(const std::string& start, const std::string& end, int restMode = 0);
  int16_t runShift(const std::string& start, const std::string& end);

  std::optional<ResultView> result(long employeeId, const std::string& day);
  // Every row of a query as text, for before/after comparisons.
  std::vector<std::string> snapshot(const std::string& query);
  // kaoq_result without its row key, in a stable order.
  std::vector<std::string> results() {
    return snapshot("select gzbhid,stime,isrest,restname,num,bcbh,sbsj1,sbzt1,xbsj1,xbzt1,sbsj2,sbzt2,xbsj2,xbzt2,"
                    "cdfz,ztfz,jbfz,kgts,kgcs,cdcs,ztcs,chuqing,qinjia from kaoq_result order by gzbhid,stime");
  }
  // deal of the punch of a card at a time on a day in KAOQ_DATA (-1 when absent).
  int dealOf(const std::string& card, const std::string& day, const std::string& time);

  std::unique_ptr<db::testing::TempDatabase> files_;
  std::filesystem::path dir_;
  std::string connectionString_;
  std::unique_ptr<oledb2::CADODatabase> db_;
  long nextPunchId_ = 1;
};

}  // namespace zentu::attendance::testing
