/*
 * Process-wide state: the polled run state is a lazily created atomic, and the language strings
 * sit behind one mutex, with per-kind defaults used while none are set. makeRunParameters moves
 * the client's arguments into a block and cuts only the dates.
 */
#include "attendance/run_state.h"

#include <mutex>

namespace zentu::attendance {
namespace {

std::mutex languageMutex;
std::optional<LanguageStrings> processLanguageStrings;

std::string firstCharacters(std::string_view text, size_t count) {
  // substr clamps the count, so a shorter text is kept whole, and "2024-01-05 08:00" gives
  // "2024-01-05".
  return std::string(text.substr(0, count));
}

}  // namespace

std::atomic<int16_t>& runState() {
  // Created on first use and starts idle.
  static std::atomic<int16_t> value{state::kIdle};
  return value;
}

const LanguageStrings& defaultLanguageStrings(RunKind kind) {
  // The two default sets differ only in their last two entries.
  static const LanguageStrings fixedHours = {"正常", "请假", "迟到", "早退", "加班", "旷工", "周六休息", "周日休息"};
  static const LanguageStrings shift = {"正常", "请假", "迟到", "早退", "加班", "旷工", "没有排班", "班次不存在"};
  return kind == RunKind::FixedHours ? fixedHours : shift;
}

void setLanguageStrings(const LanguageStrings& strings) {
  std::lock_guard lock(languageMutex);
  processLanguageStrings = strings;
}

LanguageStrings languageStringsFor(RunKind kind) {
  std::lock_guard lock(languageMutex);
  // Returns a copy taken under the lock, so the caller keeps a consistent set even if another
  // thread replaces the strings.
  return processLanguageStrings ? *processLanguageStrings : defaultLanguageStrings(kind);
}

void clearLanguageStrings() {
  std::lock_guard lock(languageMutex);
  processLanguageStrings.reset();
}

RunParameters makeRunParameters(std::string employeeNo, std::string cardNo, long departmentId,
                                std::string_view startDate, std::string_view endDate,
                                std::optional<int> restMode, std::string connectionString) {
  RunParameters p;
  p.employeeNo = std::move(employeeNo);
  p.cardNo = std::move(cardNo);
  p.departmentId = departmentId;
  p.startDate = firstCharacters(startDate, 10);
  p.endDate = firstCharacters(endDate, 10);
  p.restMode = restMode;
  p.connectionString = std::move(connectionString);
  return p;
}

}  // namespace zentu::attendance
