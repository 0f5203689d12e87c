/*
 * Builds request frames and checks received ones against the one-byte checksum and the frame
 * layout. The check functions never read past the size they are given: checksumAccepted bounds the
 * length byte first, and isWholeFrame adds the start byte, end byte and exact-size tests on top of
 * it.
 */
#include "protocol/frame.h"

namespace zentu::protocol {

uint8_t checksumOf(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // For example, a byte sum of 0x05 gives 0xFB. A sum of 0 gives 0x100, which the cast turns into
  // 0.
  return static_cast<uint8_t>(0x100 - sum);
}

void writeChecksum(uint8_t* buffer, size_t k) { buffer[k] = checksumOf(buffer, k); }

std::vector<uint8_t> buildFrame(uint8_t command, long address, const uint8_t* data, size_t dataLength) {
  if (dataLength > kMaxFrameData) return {};
  std::vector<uint8_t> frame(dataLength + kFrameOverhead);
  frame[0] = kFrameStart;
  // With the 249-byte data maximum, the length byte reaches 255 and still fits.
  frame[1] = static_cast<uint8_t>(dataLength + kFrameOverhead - 1);
  frame[2] = command;
  // The address is cast to unsigned before masking, so a negative address sends its two's
  // complement low 16 bits, high byte first.
  frame[3] = static_cast<uint8_t>((static_cast<unsigned long>(address) >> 8) & 0xFF);
  frame[4] = static_cast<uint8_t>(static_cast<unsigned long>(address) & 0xFF);
  for (size_t i = 0; i < dataLength; ++i) frame[kDataOffset + i] = data[i];
  writeChecksum(frame.data(), kDataOffset + dataLength);
  frame[kDataOffset + dataLength + 1] = kFrameEnd;
  return frame;
}

bool checksumAccepted(const uint8_t* frame, size_t size) {
  if (size < 2) return false;
  size_t length = frame[1];
  // A frame holds at least the header and the checksum; the checksum byte sits
  // at length - 1 and must have been received.
  if (length < kFrameOverhead - 1 || length > size) return false;
  return checksumOf(frame, length - 1) == frame[length - 1];
}

bool isReplyTo(const std::vector<uint8_t>& frame, uint8_t command) {
  return checksumAccepted(frame.data(), frame.size()) && frame[2] == command;
}

bool isWholeFrame(const uint8_t* frame, size_t size) {
  if (size < kFrameOverhead || frame[0] != kFrameStart) return false;
  // Unlike checksumAccepted, which tolerates trailing bytes, a whole frame's length byte must
  // equal its size minus one exactly.
  if (size_t{frame[1]} + 1 != size || frame[size - 1] != kFrameEnd) return false;
  return checksumAccepted(frame, size);
}

}  // namespace zentu::protocol
