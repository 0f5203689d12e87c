// Frame building and checking, shared by both links and the simulator.
//
// A frame is: 0x02, length (frame size - 1), command, address high, address
// low, data, checksum, 0x03. The checksum makes the 8-bit sum of every byte
// from the start up to and including itself zero; the end byte is not covered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::protocol {

constexpr uint8_t kFrameStart = 0x02;
constexpr uint8_t kFrameEnd = 0x03;
constexpr size_t kFrameOverhead = 7;  // header 5, checksum, end
constexpr size_t kMaxFrameSize = 256;  // the length byte tops out at 255
constexpr size_t kMaxFrameData = kMaxFrameSize - kFrameOverhead;
constexpr size_t kDataOffset = 5;

// The two's complement of the 8-bit sum of bytes[0..count).
uint8_t checksumOf(const uint8_t* bytes, size_t count);

// Writes the checksum of buffer[0..k) into buffer[k].
void writeChecksum(uint8_t* buffer, size_t k);

// A complete frame for `command` to the low 16 bits of `address`; empty when
// the data does not fit one frame.
std::vector<uint8_t> buildFrame(uint8_t command, long address, const uint8_t* data, size_t dataLength);

// The acceptance test of a received frame: the checksum byte that the length
// byte points at must lie inside the `size` bytes received and must match the
// bytes before it. A frame too short to hold a header, or whose length byte
// points past what was received, is refused without reading beyond it.
bool checksumAccepted(const uint8_t* frame, size_t size);

// Whether a received frame is a controller's answer to `command`: its
// checksum holds (whatever the link, the serial one included) and it echoes
// the command. A stale reply to another command or a damaged one is not.
bool isReplyTo(const std::vector<uint8_t>& frame, uint8_t command);

// Whether `frame` is a whole well-formed frame: start and end bytes, a length
// byte that matches its size, and a matching checksum.
bool isWholeFrame(const uint8_t* frame, size_t size);

}  // namespace zentu::protocol
