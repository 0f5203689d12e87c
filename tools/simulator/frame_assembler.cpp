/*
 * Buffers fed bytes and gives out one frame per call to next that passes isWholeFrame, discarding
 * bytes until a start byte leads.
 */
#include "tools/simulator/frame_assembler.h"

#include "protocol/frame.h"

namespace zentu::sim {

using namespace zentu::protocol;

void FrameAssembler::feed(const uint8_t* bytes, size_t n) { buffer_.insert(buffer_.end(), bytes, bytes + n); }

bool FrameAssembler::next(std::vector<uint8_t>& frame) {
  for (;;) {
    size_t skip = 0;
    while (skip < buffer_.size() && buffer_[skip] != kFrameStart) ++skip;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(skip));
    if (buffer_.size() < 2) return false;
    // The length byte counts all but one byte, so a length of 9 means a 10-byte frame.
    size_t size = size_t{buffer_[1]} + 1;
    if (size < kFrameOverhead) {
      buffer_.erase(buffer_.begin());
      continue;
    }
    if (buffer_.size() < size) return false;
    // Only the start byte is dropped, so a real frame that begins inside the failed candidate can
    // still be found.
    if (!isWholeFrame(buffer_.data(), size)) {
      buffer_.erase(buffer_.begin());
      continue;
    }
    frame.assign(buffer_.begin(), buffer_.begin() + static_cast<long>(size));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(size));
    return true;
  }
}

}  // namespace zentu::sim
