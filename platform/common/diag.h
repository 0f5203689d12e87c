// The diagnostic log. Engines hand it their step error texts; links, jobs and
// runs add what they were doing. It writes nothing unless ZENTU_LOG names a
// file (or "-" for standard error); then each text at or above the level of
// ZENTU_LOG_LEVEL (error, warn, info, debug; default warn) becomes one line
// "YYYY-MM-DD HH:MM:SS.mmm LEVEL [context] text".
//
// The settings are read at the first use and again by reloadLogSettings(),
// which every job, run and device connection calls when it starts, so a
// client that sets the variables before starting work is heard.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

namespace zentu {

enum class LogLevel : int { error = 0, warn = 1, info = 2, debug = 3 };

namespace log_detail {
// The highest level written, or -1 when nothing is; -2 before the first read.
extern std::atomic<int> threshold;
int loadThreshold();
}  // namespace log_detail

// True when a line at `level` would be written. Costs one load when the log
// is off, so callers test it before building a costly text.
inline bool logEnabled(LogLevel level) {
  int t = log_detail::threshold.load(std::memory_order_relaxed);
  if (t == -2) t = log_detail::loadThreshold();
  return static_cast<int>(level) <= t;
}

// Writes one line when `level` is enabled. Line breaks in `text` become blanks.
void logLine(LogLevel level, std::string_view text);

// A step error text: logged at error level.
void diag(std::string_view text);

// Reads ZENTU_LOG and ZENTU_LOG_LEVEL again.
void reloadLogSettings();

// Names what the calling thread is working on ("UdpDb UpdateAll coding 7 address
// 7"); every line the thread writes while the scope lives carries it in
// brackets. Scopes nest; the innermost names the line.
class LogScope {
 public:
  explicit LogScope(std::string context);
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
  const std::string& context() const { return context_; }

 private:
  std::string context_;
  const LogScope* outer_;
};

// The innermost scope's context on this thread; empty outside any scope.
std::string currentLogContext();

// "7E 01 00 ..." for the bytes given.
std::string hexBytes(const unsigned char* bytes, size_t count);

}  // namespace zentu
