// Pulls one area out of a controller page by page over a datagram exchange.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/upload/extraction_format.h"

namespace zentu::tools {

// One request out, one reply back: the UDP transport, or a recording in tests.
class DatagramExchange {
 public:
  virtual ~DatagramExchange() = default;
  virtual bool send(const uint8_t* bytes, size_t count) = 0;
  // Waits up to the given time for one datagram; copies at most capacity bytes.
  virtual bool receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds) = 0;
};

// Requests pages 0, 1, … and hands the rows of each reply to `write`, until a
// send fails, no reply comes within 2 seconds, a reply carries the no-data mark,
// or the last page that a request can name has been read.
void readArea(DatagramExchange& exchange, const std::string& code, Area area,
              const std::function<void(const std::string& rows)>& write);

}  // namespace zentu::tools
