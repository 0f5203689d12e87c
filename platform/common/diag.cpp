#include "diag.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace zentu {
namespace log_detail {
std::atomic<int> threshold{-2};
}

namespace {

struct Settings {
  std::mutex lock;
  std::string path;  // "-" for standard error
  // The path whose failure to open was already reported, so the complaint
  // comes once and not with every line.
  std::string reportedPath;
};

Settings& settings() {
  static Settings s;
  return s;
}

thread_local const LogScope* innermost = nullptr;

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::error: return "error";
    case LogLevel::warn: return "warn";
    case LogLevel::info: return "info";
    case LogLevel::debug: return "debug";
  }
  return "?";
}

int levelOfText(const char* text) {
  if (text == nullptr || *text == '\0') return static_cast<int>(LogLevel::warn);
  for (LogLevel l : {LogLevel::error, LogLevel::warn, LogLevel::info, LogLevel::debug})
    if (strcasecmp(text, levelName(l)) == 0) return static_cast<int>(l);
  // A misspelt level should not silence the failures the log is there for.
  return static_cast<int>(LogLevel::warn);
}

int readSettings(Settings& s) {
  const char* path = std::getenv("ZENTU_LOG");
  s.path = path ? path : "";
  return s.path.empty() ? -1 : levelOfText(std::getenv("ZENTU_LOG_LEVEL"));
}

std::string timeStamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  char stamp[40];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", static_cast<long>(now.tv_usec / 1000));
  return stamp;
}

}  // namespace

int log_detail::loadThreshold() {
  Settings& s = settings();
  std::lock_guard<std::mutex> guard(s.lock);
  int t = readSettings(s);
  threshold.store(t, std::memory_order_relaxed);
  return t;
}

void reloadLogSettings() { log_detail::loadThreshold(); }

void logLine(LogLevel level, std::string_view text) {
  if (!logEnabled(level)) return;
  std::string line = timeStamp();
  line += ' ';
  line += levelName(level);
  line += ' ';
  if (innermost) {
    line += '[';
    line += innermost->context();
    line += "] ";
  }
  size_t start = line.size();
  line += text;
  // One line per text: a line break would split a record for the log search tool.
  for (size_t i = start; i < line.size(); ++i)
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  line += '\n';

  Settings& s = settings();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.path.empty()) return;
  if (s.path == "-") {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return;
  }
  // Opened for each line so that several processes can append to one file and
  // a log moved away by a rotation is started anew.
  FILE* f = std::fopen(s.path.c_str(), "a");
  if (f == nullptr) {
    if (s.reportedPath != s.path) {
      s.reportedPath = s.path;
      std::fprintf(stderr, "zentu: cannot write the log file %s (ZENTU_LOG): %s; diagnostics are discarded\n",
                   s.path.c_str(), std::strerror(errno));
    }
    return;
  }
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void diag(std::string_view text) { logLine(LogLevel::error, text); }

LogScope::LogScope(std::string context) : context_(std::move(context)), outer_(innermost) { innermost = this; }

LogScope::~LogScope() { innermost = outer_; }

std::string currentLogContext() { return innermost ? innermost->context() : std::string(); }

std::string hexBytes(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace zentu
