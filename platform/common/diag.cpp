#include "diag.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace zentu {

void diag(std::string_view text) {
  const char* path = std::getenv("ZENTU_LOG");
  if (path == nullptr || *path == '\0') return;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One line per text: embedded line breaks would split a record for the log search tool.
  std::string line(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(f, "%s %s\n", stamp, line.c_str());
  std::fclose(f);
}

}  // namespace zentu
