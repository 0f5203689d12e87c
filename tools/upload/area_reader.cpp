#include "tools/upload/area_reader.h"

namespace zentu::tools {

namespace {
constexpr long kReplyWaitSeconds = 2;
}

void readArea(DatagramExchange& exchange, const std::string& code, Area area,
              const std::function<void(const std::string& rows)>& write) {
  ExtractionReply reply{};
  for (unsigned page = 0; page <= kLastPage; ++page) {
    // Cleared before each request: bytes a short reply does not cover read as zeros.
    reply.fill(0);
    const std::string request = areaRequest(code, area, page);
    if (!exchange.send(reinterpret_cast<const uint8_t*>(request.data()), request.size())) return;
    if (!exchange.receive(reply.data(), reply.size(), kReplyWaitSeconds, 0)) return;
    if (replyEndsArea(reply)) return;
    // A reply without the marker is not ours; it is skipped and the next page asked for.
    if (replyHasMarker(reply)) write(replyRows(area, reply));
  }
}

}  // namespace zentu::tools
