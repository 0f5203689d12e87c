// Deterministic reply faults for exercising hosts: drop, delay, corrupt,
// send a stale reply first, or split a serial reply into pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::sim {

struct FaultSettings {
  unsigned dropEvery = 0;     // the k-th, 2k-th, ... reply is not sent (0: never)
  unsigned corruptEvery = 0;  // the checksum of every k-th reply is off by one
  unsigned staleEvery = 0;    // every k-th reply is preceded by the previous reply again
  unsigned delayMs = 0;       // a delayed reply waits this long before it goes out
  unsigned delayEvery = 0;    // which replies are delayed: every k-th (0: every reply)
  unsigned splitPieces = 0;   // serial replies go out in this many pieces (< 2: whole)
  unsigned splitPauseMs = 0;  // pause between the pieces
};

// One write: its bytes, after a pause.
struct Transmission {
  std::vector<uint8_t> bytes;
  unsigned pauseBeforeMs = 0;
};

// What a plan did to the replies it shaped, for a run's figures.
struct FaultCounts {
  uint64_t replies = 0;
  uint64_t dropped = 0;
  uint64_t corrupted = 0;
  uint64_t repeated = 0;  // stale copies sent before a reply
  uint64_t delayed = 0;
};

class FaultPlan {
 public:
  explicit FaultPlan(FaultSettings settings = {}) : settings_(settings) {}

  // The writes that carry `reply` (the n-th reply counts n, from 1). Dropping
  // wins over everything; a corrupted reply is remembered as sent, so a stale
  // copy of it repeats the corruption.
  std::vector<Transmission> shape(const std::vector<uint8_t>& reply, bool serial);

  // Faults can change while the simulator runs; the reply count goes on.
  const FaultSettings& settings() const { return settings_; }
  void setSettings(const FaultSettings& settings) { settings_ = settings; }

  const FaultCounts& counts() const { return counts_; }

 private:
  FaultSettings settings_;
  uint64_t count_ = 0;
  FaultCounts counts_;
  std::vector<uint8_t> previous_;
};

}  // namespace zentu::sim
