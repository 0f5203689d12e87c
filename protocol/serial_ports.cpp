/*
 * Lists the machine's serial ports as ascending COM names, each followed by a comma. The names
 * come from two sources: numbered links in the serial directory, and ttyS entries under the tty
 * directory that look like present hardware. Both sources feed one std::set of COM numbers, which
 * merges a port found twice and sorts the numbers numerically.
 */
#include "protocol/serial_ports.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "protocol/serial_port.h"

namespace zentu::protocol {
namespace {

// The number after `prefix` in `name`, when the rest is a plain decimal
// number without leading zeros; -1 otherwise.
long numberAfter(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  std::string digits = name.substr(prefix.size());
  // Nine digits at most keeps the value below one billion, so it cannot overflow; "com07" and a
  // bare "com" both give -1.
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::set<long> entriesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::set<long> numbers;
  DIR* d = opendir(dir.c_str());
  // An unreadable or empty path yields no numbers; "." and ".." fail the prefix test.
  if (!d) return numbers;
  while (dirent* e = readdir(d)) {
    long n = numberAfter(e->d_name, prefix);
    if (n >= 0) numbers.insert(n);
  }
  closedir(d);
  return numbers;
}

bool isPresentHardware(const std::string& ttyDir) {
  struct stat st {};
  if (stat((ttyDir + "/device/driver").c_str(), &st) != 0) return false;
  std::ifstream type(ttyDir + "/type");
  long value = 0;
  return (type >> value) && value != 0;
}

}  // namespace

std::string listSerialPorts(const std::string& serialDir, const std::string& sysClassTtyDir) {
  std::set<long> comNumbers;
  for (long com : entriesWithPrefix(serialDir, "com")) {
    struct stat st {};
    // stat follows the link, so a link whose target is gone is skipped; com0 is skipped because
    // COM numbers start at 1.
    if (com >= 1 && stat((serialDir + "/com" + std::to_string(com)).c_str(), &st) == 0) comNumbers.insert(com);
  }
  for (long tty : entriesWithPrefix(sysClassTtyDir, "ttyS"))
    if (isPresentHardware(sysClassTtyDir + "/ttyS" + std::to_string(tty))) comNumbers.insert(tty + 1);

  std::string result;
  for (long com : comNumbers) {
    std::string name = "COM" + std::to_string(com);
    // Numbers ascend, so the first name longer than five characters means every later one is too.
    if (name.size() > 5) break;
    result += name + ",";
  }
  return result;
}

std::string listSerialPorts() {
  // With an explicit folder no ttyS port can be opened, so none is offered.
  const char* dir = std::getenv("ZENTU_SERIAL_DIR");
  return listSerialPorts(serialDirectory(), dir && *dir ? std::string() : std::string("/sys/class/tty"));
}

}  // namespace zentu::protocol
