// Who holds a run lock on Windows: the computer's name and the process id;
// a process is gone when it can no longer be opened or has exited.
#include <windows.h>

#include <cstdlib>

#include "platform/dataaccess/process_identity.h"

namespace zentu::dataaccess {
namespace {

std::string hostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return "";
  return std::string(name, size);
}

}  // namespace

std::string currentProcessIdentity() { return hostName() + ":" + std::to_string(GetCurrentProcessId()); }

bool processIsGone(const std::string& identity) {
  const size_t colon = identity.rfind(':');
  if (colon == std::string::npos || identity.substr(0, colon) != hostName()) return false;
  char* end = nullptr;
  const long pid = std::strtol(identity.c_str() + colon + 1, &end, 10);
  if (pid <= 0 || end == identity.c_str() + colon + 1 || *end != '\0') return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool exited = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return exited;
}

}  // namespace zentu::dataaccess
