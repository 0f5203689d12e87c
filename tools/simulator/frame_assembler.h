// Cuts request frames out of a serial byte stream.
//
// Bytes before a start byte are skipped; a candidate whose length byte is too
// small or whose checksum fails is given up one byte at a time, so the stream
// resynchronises on the next start byte. A partial frame left waiting when
// a new burst begins after a quiet gap (a host that gave up half-way) is
// dropped by the caller through reset().
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::sim {

class FrameAssembler {
 public:
  void feed(const uint8_t* bytes, size_t n);
  // The next whole frame, or false when more bytes are needed.
  bool next(std::vector<uint8_t>& frame);
  void reset() { buffer_.clear(); }
  bool pending() const { return !buffer_.empty(); }

 private:
  std::vector<uint8_t> buffer_;
};

}  // namespace zentu::sim
