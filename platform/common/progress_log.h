// Progress of a long loop, written to the log at info level: "NAME: DONE of
// TOTAL" each time another tenth is done, and at least every 10 seconds.
// When info is off, step() is a single test of a flag.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace zentu {

class ProgressLog {
 public:
  ProgressLog(std::string what, uint64_t total);
  void step(uint64_t done) {
    if (enabled_ && (done >= nextDone_ || done == total_ || due())) write(done);
  }

 private:
  bool due() const;
  void write(uint64_t done);

  std::string what_;
  uint64_t total_;
  uint64_t nextDone_ = 0;
  std::chrono::steady_clock::time_point nextTime_;
  bool enabled_;
};

}  // namespace zentu
