// A controller played from a script: each request gets the next reply in turn.
#pragma once
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "protocol/bytes.h"
#include "tools/upload/area_reader.h"

namespace zentu::tools::testing {

using Bytes = std::vector<uint8_t>;

// A reply: the marker in its header, then the given entry bytes from offset 22.
inline Bytes reply(const Bytes& entries, bool marker = true) {
  Bytes out(kEntriesOffset + entries.size(), 0);
  if (marker) std::memcpy(out.data(), kReplyMarker, sizeof(kReplyMarker) - 1);
  std::copy(entries.begin(), entries.end(), out.begin() + kEntriesOffset);
  return out;
}

inline Bytes wideEntry(uint32_t a, uint32_t b, uint16_t c, uint16_t d) {
  Bytes e(12);
  protocol::putU32(e.data(), a);
  protocol::putU32(e.data() + 4, b);
  protocol::putU16(e.data() + 8, c);
  protocol::putU16(e.data() + 10, d);
  return e;
}

inline Bytes narrowEntry(uint16_t a, uint16_t b) {
  Bytes e(4);
  protocol::putU16(e.data(), a);
  protocol::putU16(e.data() + 2, b);
  return e;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The reply that ends an area.
inline Bytes noData() { return reply({0xFF, 0xFF}); }

class ScriptedExchange : public DatagramExchange {
 public:
  // nullopt: no reply (the wait runs out).
  std::vector<std::optional<Bytes>> replies;
  // A reply given to every request once the script is used up.
  std::optional<Bytes> afterScript;
  int failSendAt = -1;  // index of the request whose send fails
  std::vector<std::string> requests;

  bool send(const uint8_t* bytes, size_t count) override {
    if (int(requests.size()) == failSendAt) return false;
    requests.emplace_back(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  bool receive(uint8_t* buffer, size_t capacity, long, long) override {
    const size_t index = requests.size() - 1;
    const std::optional<Bytes> r = index < replies.size() ? replies[index] : afterScript;
    if (!r) return false;
    std::copy_n(r->begin(), std::min(capacity, r->size()), buffer);  // longer replies are cut
    return true;
  }
};

}  // namespace zentu::tools::testing
