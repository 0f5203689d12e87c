// Progress of the synchronisation jobs of one class: written by the worker,
// read by clients through CurrentState, CurrentTotal, CurrentData and
// CurrentMachine while the worker runs, hence atomics.
#pragma once
#include <atomic>
#include <cstdint>

namespace zentu::sync {

struct Progress {
  std::atomic<int16_t> state{0};
  std::atomic<uint32_t> total{0};
  std::atomic<uint32_t> done{0};
  std::atomic<int32_t> machine{0};
  // Set while a worker of the class runs; the one guard against two jobs of a
  // class at a time (claimed with a compare-and-swap by the starting method).
  std::atomic<bool> running{false};
};

}  // namespace zentu::sync
