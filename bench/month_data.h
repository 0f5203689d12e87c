// The generated months the attendance and patrol benchmarks run on, written
// through a callback so that one month can be filled into SQLite or a server.
#pragma once
#include <functional>
#include <string>

namespace zentu::bench {

using ExecuteSql = std::function<void(const std::string& sql)>;

struct AttendanceMonth {
  int employees = 500;
  int days = 31;
};

struct PatrolMonth {
  int users = 200;
  int days = 30;
  int checkpointsPerLine = 5;
  int lines = 40;
};

// Employees in five departments, each punching in and out around 08:00 and
// 17:00 on most days (some late, some early, some missing, some overtime), one
// holiday, a little leave, and a schedule of three shifts for the shift run.
// Returns the number of punches.
int generateAttendanceMonth(const ExecuteSql& exec, const AttendanceMonth& shape);

// Patrol users, each walking one line every day of March 2024; two lines in
// three are timed, the rest period lines. Most expected visits have a punch
// somewhere around them, some none, some two.
// Returns the number of punches.
int generatePatrolMonth(const ExecuteSql& exec, const PatrolMonth& shape);

}  // namespace zentu::bench
