// Process-wide state of the attendance engine, shared by every attendance object:
// the run state a client polls, the language strings, and the parameters of the
// last launch. One run at a time per process.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentu::attendance {

// Values of the run state.
namespace state {
constexpr int16_t kIdle = 0;             // no run since load
constexpr int16_t kFixedHoursRunning = 1;
constexpr int16_t kShiftRunning = 2;
constexpr int16_t kDone = 1000;
constexpr int16_t kConnectionFailed = -1;  // nothing in the database was changed
constexpr int16_t kNoSettings = -2;        // settings table empty or unreadable
constexpr int16_t kBadDate = -3;           // a date argument is not a calendar date
constexpr int16_t kQueryFailed = -4;       // a statement or query of the run failed; the run stopped there
constexpr int16_t kBadSettingsTime = -5;   // a period time in the settings is not HH:MM
constexpr int16_t kRunLocked = -6;         // another process runs attendance on the database; nothing changed

// A state in which a new launch is refused.
inline bool isRunning(int16_t value) { return value > 0 && value != kDone; }
}  // namespace state

std::atomic<int16_t>& runState();

constexpr size_t kLanguageStringCount = 8;
using LanguageStrings = std::array<std::string, kLanguageStringCount>;

enum class RunKind { FixedHours, Shift };

// The texts a run uses when no language strings have been set in the process.
const LanguageStrings& defaultLanguageStrings(RunKind kind);

// Replaces the process-wide language strings; they stay in force for every later
// run until replaced again.
void setLanguageStrings(const LanguageStrings& strings);
// The process-wide strings when set, otherwise the defaults of the run's kind.
LanguageStrings languageStringsFor(RunKind kind);
// Forgets the process-wide strings (tests start from a clean process state).
void clearLanguageStrings();

// The arguments of a launch. Filters and the connection string are kept whole,
// so a long employee number or connection string is never cut into a different
// one; dates keep their first 10 characters.
struct RunParameters {
  std::string employeeNo;
  std::string cardNo;
  long departmentId = 0;
  std::string startDate;
  std::string endDate;
  std::optional<int> restMode;  // fixed-hours runs only
  std::string connectionString;
};

// Builds the parameter block of a launch from the client's arguments.
RunParameters makeRunParameters(std::string employeeNo, std::string cardNo, long departmentId,
                                std::string_view startDate, std::string_view endDate,
                                std::optional<int> restMode, std::string connectionString);

}  // namespace zentu::attendance
