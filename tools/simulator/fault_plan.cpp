/*
 * Turns one reply into the writes that carry it, applying the current faults by the reply's
 * ordinal number; the last reply sent is kept so a later call can resend it as a stale copy.
 */
#include "tools/simulator/fault_plan.h"

namespace zentu::sim {

namespace {
bool hits(unsigned every, uint64_t n) { return every != 0 && n % every == 0; }
}  // namespace

std::vector<Transmission> FaultPlan::shape(const std::vector<uint8_t>& reply, bool serial) {
  // The count advances even for an empty reply, so replies that have no answer still shift which
  // later replies are hit.
  ++count_;
  std::vector<Transmission> out;
  if (reply.empty()) return out;
  ++counts_.replies;
  if (hits(settings_.dropEvery, count_)) {
    ++counts_.dropped;
    return out;
  }

  const unsigned delay = settings_.delayEvery == 0 || hits(settings_.delayEvery, count_) ? settings_.delayMs : 0;
  std::vector<uint8_t> bytes = reply;
  if (hits(settings_.corruptEvery, count_) && bytes.size() >= 2) {
    size_t length = bytes[1];
    // The length byte gives the frame size minus one, so with a length of 10 the byte at index 9
    // is changed, the one before the last.
    if (length >= 1 && length - 1 < bytes.size()) bytes[length - 1] = static_cast<uint8_t>(bytes[length - 1] + 1);
    ++counts_.corrupted;
  }
  if (delay > 0) ++counts_.delayed;
  if (hits(settings_.staleEvery, count_) && !previous_.empty()) {
    out.push_back({previous_, delay});
    ++counts_.repeated;
  }

  unsigned pieces = serial ? settings_.splitPieces : 0;
  if (pieces < 2 || bytes.size() < 2) {
    out.push_back({bytes, out.empty() ? delay : 0});
  } else {
    if (pieces > bytes.size()) pieces = static_cast<unsigned>(bytes.size());
    // With 11 bytes in 3 pieces the step is 3 and the pieces are 0..3, 3..6 and 6..11; the last
    // piece takes the remainder.
    size_t step = bytes.size() / pieces;
    for (unsigned i = 0; i < pieces; ++i) {
      size_t from = i * step;
      size_t to = i + 1 == pieces ? bytes.size() : from + step;
      // The delay goes before the first write only, so it goes before a stale copy rather than
      // before the first piece.
      unsigned pause = i == 0 ? (out.empty() ? delay : 0) : settings_.splitPauseMs;
      out.push_back({std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to), pause});
    }
  }
  previous_ = bytes;
  return out;
}

}  // namespace zentu::sim
