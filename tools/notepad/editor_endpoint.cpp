/*
 * Finds or creates the private socket folder, names new sockets by start time and process id, and
 * parses request lines into EditorRequest. A window calls editorEndpointDir, then
 * newEditorEndpointPath, to listen. parseEditorRequest checks each incoming line's verb and number
 * count.
 */
#include "tools/notepad/editor_endpoint.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/common/strprintf.h"

namespace zentu::tools {

namespace {

// Accepts a folder that already exists, but only when it passes the ownership and mode checks
// below.
bool privateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat reports a symbolic link as a link, so a link, even one to a valid folder, fails S_ISDIR.
  if (::lstat(path.c_str(), &st) != 0) return false;
  // Another user's folder (or a link planted in /tmp) must not receive our sockets.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// The whole word must be digits: "12a" and values that overflow size_t are rejected.
bool readNumber(std::string_view word, size_t& out) {
  if (word.empty()) return false;
  const auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), out);
  return err == std::errc() && end == word.data() + word.size();
}

// Runs of spaces, including leading and trailing ones, separate words. Other whitespace such as
// tabs stays inside a word.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

}  // namespace

std::string editorEndpointDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = (runtime && *runtime) ? std::string(runtime) + "/zentu-notepad"
                                                : strprintf("/tmp/zentu-notepad-%u", unsigned(::getuid()));
  return privateDirectory(dir) ? dir : std::string();
}

std::string newEditorEndpointPath(const std::string& dir) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Nanoseconds since the epoch. %020llu pads them to 20 digits, so every name has the same prefix
  // width and sorts by start time.
  const unsigned long long ns = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
  return strprintf("%s/%020llu-%ld.sock", dir.c_str(), ns, static_cast<long>(::getpid()));
}

std::optional<EditorRequest> parseEditorRequest(std::string_view line) {
  // A CR left by a CRLF sender is dropped so the last number still parses.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto words = splitWords(line);
  if (words.empty()) return std::nullopt;
  EditorRequest request;
  const std::string_view verb = words[0];
  size_t expectedNumbers = 0;
  if (verb == "COUNT") {
    request.kind = EditorRequest::Count;
  } else if (verb == "LINE") {
    request.kind = EditorRequest::Line;
    expectedNumbers = 2;
  } else if (verb == "TOP") {
    request.kind = EditorRequest::Top;
    expectedNumbers = 1;
  } else if (verb == "SELECT") {
    request.kind = EditorRequest::Select;
    expectedNumbers = 3;
  } else if (verb == "CARET") {
    request.kind = EditorRequest::Caret;
  } else {
    return std::nullopt;
  }
  // The word count must match exactly: "TOP" alone or "COUNT 1" is rejected.
  if (words.size() != expectedNumbers + 1) return std::nullopt;
  // The numbers fill line, a and b in order, so LINE gives line and maxBytes, and SELECT gives
  // line, from and to.
  size_t* targets[] = {&request.line, &request.a, &request.b};
  for (size_t i = 0; i < expectedNumbers; ++i)
    if (!readNumber(words[i + 1], *targets[i])) return std::nullopt;
  return request;
}

}  // namespace zentu::tools
