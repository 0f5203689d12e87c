// Test helper: a new, empty folder with a name of its own, made with the
// standard library only so the tests build for every platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zentu::testing {

// `parent`/`prefix`-XXXXXXXX, created here; a name that exists already is
// never reused.
inline std::string makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char digits[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    uint64_t bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4) name += digits[bits & 15];
    const std::filesystem::path path = parent / name;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path.string();
    if (error) throw std::system_error(error, path.string());
  }
  throw std::runtime_error("no free folder name under " + parent.string());
}

// Memory-backed (/dev/shm) when the machine has it, else the system's
// temporary folder: the engines commit every statement on its own, and a disk
// sync each would dominate a test's time.
inline std::filesystem::path fastTempParent() {
  std::error_code ignored;
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm, ignored)) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace zentu::testing
