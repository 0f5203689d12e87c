/*
 * Identifies the calling process as host name and pid, and tells whether such an identity names a
 * process of this host that no longer exists.
 */
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dataaccess/process_identity.h"

namespace zentu::dataaccess {
namespace {

std::string hostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

std::string currentProcessIdentity() { return hostName() + ":" + std::to_string(static_cast<long>(getpid())); }

bool processIsGone(const std::string& identity) {
  const size_t colon = identity.rfind(':');
  if (colon == std::string::npos || identity.substr(0, colon) != hostName()) return false;
  char* end = nullptr;
  const long pid = std::strtol(identity.c_str() + colon + 1, &end, 10);
  if (pid <= 0 || end == identity.c_str() + colon + 1 || *end != '\0') return false;
  // Signal 0 only checks the pid; just ESRCH means no such process, so EPERM (alive but not ours)
  // gives false.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace zentu::dataaccess
