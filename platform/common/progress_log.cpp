/*
 * Throttles progress lines: step() writes when done reaches the next tenth, equals the total, or
 * ten quiet seconds have passed, and write() moves both marks forward.
 */
#include "progress_log.h"

#include "diag.h"
#include "strprintf.h"

namespace zentu {

namespace {
constexpr std::chrono::seconds kMostQuietTime{10};
}

ProgressLog::ProgressLog(std::string what, uint64_t total)
    : what_(std::move(what)), total_(total), enabled_(logEnabled(LogLevel::info)) {
  if (!enabled_) return;
  nextDone_ = total_ / 10 > 0 ? total_ / 10 : 1;
  nextTime_ = std::chrono::steady_clock::now() + kMostQuietTime;
}

bool ProgressLog::due() const { return std::chrono::steady_clock::now() >= nextTime_; }

void ProgressLog::write(uint64_t done) {
  logLine(LogLevel::info, strprintf("%s: %llu of %llu", what_.c_str(), static_cast<unsigned long long>(done),
                                    static_cast<unsigned long long>(total_)));
  const uint64_t tenth = total_ / 10 > 0 ? total_ / 10 : 1;
  // Moves to the next multiple of a tenth: with total 95 the tenth is 9, so done 20 sets the mark
  // at 27.
  nextDone_ = (done / tenth + 1) * tenth;
  nextTime_ = std::chrono::steady_clock::now() + kMostQuietTime;
}

}  // namespace zentu
