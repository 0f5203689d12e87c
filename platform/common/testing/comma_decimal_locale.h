// Test helper: runs a piece of a test with LC_NUMERIC set to a locale whose
// decimal point is a comma, as a desktop application on a German or French
// machine sets it for the whole process, Zentu's library included. Numbers in
// SQL, settings and record texts must read and print the same under it.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zentu::testing {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = current ? current : "C";
    if (!std::setlocale(LC_NUMERIC, kName)) {
      // Not installed: compile it from the system's locale sources (package
      // "locales") into a folder of this process and point the C library there.
      const std::string dir = compiledLocaleFolder();
      setenv("LOCPATH", dir.c_str(), 1);
      if (!std::setlocale(LC_NUMERIC, kName))
        throw std::runtime_error(std::string("cannot set LC_NUMERIC to ") + kName + " (is localedef available?)");
    }
    if (std::string(std::localeconv()->decimal_point) != ",") {
      std::setlocale(LC_NUMERIC, saved_.c_str());
      throw std::runtime_error(std::string(kName) + " has no comma as its decimal point");
    }
  }
  ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

 private:
  static constexpr const char* kName = "de_DE.UTF-8";

  // A folder of this process, removed with everything in it when the process ends.
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };

  // The locale is compiled once per process.
  static std::string compiledLocaleFolder() {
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

  std::string saved_;
};

}  // namespace zentu::testing
