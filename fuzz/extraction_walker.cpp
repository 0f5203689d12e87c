// The extraction walker: replies of the raw-data exchange turned into table
// rows, one reply on its own and a whole area walked page by page.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/upload/area_reader.h"
#include "tools/upload/extraction_format.h"

using namespace zentu::tools;

namespace {

// Answers each page request with the next fuzzed datagram, then stays silent.
class FuzzedExchange : public DatagramExchange {
 public:
  explicit FuzzedExchange(FuzzedDataProvider& in) : in_(in) {}
  bool send(const uint8_t*, size_t) override { return ++requests_ < 64; }
  bool receive(uint8_t* buffer, size_t capacity, long, long) override {
    if (in_.remaining_bytes() == 0) return false;
    const auto datagram = in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 400));
    std::copy_n(datagram.begin(), std::min(capacity, datagram.size()), buffer);
    return true;
  }

 private:
  FuzzedDataProvider& in_;
  int requests_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Area area = static_cast<Area>(in.ConsumeIntegralInRange(0, 2));
  const std::string code = in.ConsumeRandomLengthString(12);
  ExtractionReply reply{};
  const auto bytes = in.ConsumeBytes<uint8_t>(kReplyCapacity);
  std::copy(bytes.begin(), bytes.end(), reply.begin());
  replyEndsArea(reply);
  replyHasMarker(reply);
  replyRows(area, reply);
  if (areaRequest(code, area, in.ConsumeIntegral<uint32_t>() % (kLastPage + 1)).size() > 17 + 5 + 2 + 5)
    std::abort();
  FuzzedExchange exchange(in);
  readArea(exchange, code, area, [](const std::string&) {});
  return 0;
}
