// de_DE.UTF-8, compiled with localedef into a folder of this process when the
// system does not have it installed.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/common/testing/comma_decimal_locale.h"

namespace zentu::testing {
namespace {

constexpr const char* kName = "de_DE.UTF-8";

// A folder of this process, removed with everything in it when the process ends.
struct Folder {
  std::string path;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The locale is compiled once per process.
std::string compiledLocaleFolder() {
  static const Folder folder{[] {
    std::string path = (std::filesystem::temp_directory_path() / "zentu-locale-XXXXXX").string();
    if (!mkdtemp(path.data())) throw std::runtime_error("cannot make a folder for the test locale");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + path + "/" + kName + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
      throw std::runtime_error(std::string("localedef could not compile ") + kName);
    }
    return path;
  }()};
  return folder.path;
}

}  // namespace

std::string selectCommaDecimalLocale() {
  if (std::setlocale(LC_NUMERIC, kName)) return kName;
  // Not installed: compile it from the system's locale sources (package
  // "locales") into a folder of this process and point the C library there.
  const std::string dir = compiledLocaleFolder();
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_NUMERIC, kName))
    throw std::runtime_error(std::string("cannot set LC_NUMERIC to ") + kName + " (is localedef available?)");
  return kName;
}

}  // namespace zentu::testing
