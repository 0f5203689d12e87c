/*
 * Client side of the editor control channel, over Unix stream sockets. SocketEditorFinder lists
 * the endpoint folder, tries the .sock names in sorted order, removes any that refuse connections,
 * and wraps the first live one in a SocketEditor. Each SocketEditor request sends one line and
 * reads one reply line. buffered_ is shared by readLine and readBytes, so bytes that arrive past a
 * reply line are kept for the next read. A failed send or receive closes the descriptor, and every
 * later request on that object then fails.
 */
#include "tools/notepad/editor_client.h"

#include <dirent.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/common/strprintf.h"
#include "tools/notepad/editor_endpoint.h"

namespace zentu::tools {

namespace {

// A window that stops answering must not freeze the caller for good.
constexpr int kReplyWaitSeconds = 5;
// Upper bound on one reply's text; a line request never asks for more.
constexpr size_t kMaxReplyBytes = 1 << 20;

// Stale means a socket file exists but nothing accepts on it, so the caller may delete it; Failed
// covers every other error.
enum class ConnectResult { Connected, Stale, Failed };

ConnectResult connectUnix(const std::string& path, int& fdOut) {
  sockaddr_un address{};
  // The path must fit with its terminating NUL, so a path of exactly sizeof(sun_path) bytes is
  // rejected.
  if (path.size() >= sizeof(address.sun_path)) return ConnectResult::Failed;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ConnectResult::Failed;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    const int error = errno;
    ::close(fd);
    return error == ECONNREFUSED ? ConnectResult::Stale : ConnectResult::Failed;
  }
  // With these timeouts a silent window makes recv or send fail after five seconds, which ask
  // turns into a closed connection.
  timeval wait{kReplyWaitSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
  fdOut = fd;
  return ConnectResult::Connected;
}

// Accepts only "OK " followed by digits up to the end of the reply: "OK 12" gives 12, while "OK",
// "OK 12x" and "ERR ..." give nothing.
std::optional<size_t> numberAfterOk(const std::string& reply) {
  if (reply.rfind("OK ", 0) != 0) return std::nullopt;
  size_t value = 0;
  const char* begin = reply.data() + 3;
  const char* end = reply.data() + reply.size();
  const auto [stop, err] = std::from_chars(begin, end, value);
  if (err != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace

std::unique_ptr<SocketEditor> SocketEditor::connect(const std::string& socketPath) {
  int fd = -1;
  if (connectUnix(socketPath, fd) != ConnectResult::Connected) return nullptr;
  return std::unique_ptr<SocketEditor>(new SocketEditor(fd));
}

SocketEditor::~SocketEditor() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns one line without its newline and keeps any bytes after it in buffered_ for the next
// readLine or readBytes.
bool SocketEditor::readLine(std::string& line) {
  for (;;) {
    const size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    // More than 64 buffered bytes with no newline cannot be a valid reply line, so the read stops
    // instead of growing.
    if (buffered_.size() > 64) return false;  // reply lines are short
    char chunk[4096];
    const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

// Uses the bytes already buffered first, because they may hold the start of a LINE body that
// arrived with its header.
bool SocketEditor::readBytes(size_t count, std::string& out) {
  while (buffered_.size() < count) {
    char chunk[4096];
    const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffered_.append(chunk, static_cast<size_t>(got));
  }
  out = buffered_.substr(0, count);
  buffered_.erase(0, count);
  return true;
}

std::optional<std::string> SocketEditor::ask(const std::string& request) {
  if (fd_ < 0) return std::nullopt;
  const std::string wire = request + "\n";
  size_t sent = 0;
  while (sent < wire.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd_);
      // Setting fd_ to -1 makes every later ask return nothing at its first check.
      fd_ = -1;
      return std::nullopt;
    }
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  if (!readLine(reply)) {
    ::close(fd_);
    fd_ = -1;
    return std::nullopt;
  }
  return reply;
}

bool SocketEditor::askOk(const std::string& request) {
  const auto reply = ask(request);
  // Only the bare "OK" counts; an ERR reply or a reply with extra words is failure.
  return reply && *reply == "OK";
}

std::optional<size_t> SocketEditor::lineCount() {
  const auto reply = ask("COUNT");
  if (!reply) return std::nullopt;
  return numberAfterOk(*reply);
}

std::optional<std::string> SocketEditor::lineText(size_t line, size_t maxBytes) {
  const auto reply = ask(strprintf("LINE %zu %zu", line, maxBytes));
  if (!reply) return std::nullopt;
  const auto length = numberAfterOk(*reply);
  // The announced length is capped at 1 MiB before anything is read, so a bad header cannot make
  // readBytes wait for or buffer an arbitrary amount.
  if (!length || *length > kMaxReplyBytes) return std::nullopt;
  std::string text;
  // A short body leaves the stream out of step with the protocol, so the connection is dropped.
  if (!readBytes(*length, text)) {
    ::close(fd_);
    fd_ = -1;
    return std::nullopt;
  }
  return text;
}

bool SocketEditor::showLineAtTop(size_t line) { return askOk(strprintf("TOP %zu", line)); }

bool SocketEditor::selectInLine(size_t line, size_t from, size_t to) {
  return askOk(strprintf("SELECT %zu %zu %zu", line, from, to));
}

bool SocketEditor::scrollCaretIntoView() { return askOk("CARET"); }

std::unique_ptr<EditorControl> SocketEditorFinder::firstEditor() {
  const std::string dir = dir_.empty() ? editorEndpointDir() : dir_;
  if (dir.empty()) return nullptr;
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      // Only names longer than the ".sock" suffix qualify, which skips "." and "..".
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) names.push_back(name);
    }
    ::closedir(folder);
  }
  // Names begin with a zero-padded start time, so lexical order is age order.
  std::sort(names.begin(), names.end());  // start time first: oldest window first
  for (const auto& name : names) {
    const std::string path = dir + "/" + name;
    int fd = -1;
    switch (connectUnix(path, fd)) {
      case ConnectResult::Connected:
        return std::unique_ptr<EditorControl>(new SocketEditor(fd));
      case ConnectResult::Stale:
        ::unlink(path.c_str());  // its window ended without removing it
        break;
      case ConnectResult::Failed:
        break;
    }
  }
  return nullptr;
}

}  // namespace zentu::tools
