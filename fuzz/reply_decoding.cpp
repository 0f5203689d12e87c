// Reply decoding of every command on both links: the controller's reply comes
// from the fuzzer, cut out the way each link cuts it (datagram capacity and
// checksum on UDP, length byte on serial), then decoded by the command.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "protocol/commands.h"
#include "protocol/link.h"

namespace {

using namespace zentu::protocol;

// A link whose transport delivers the fuzzer's bytes as the reply.
class FuzzedLink : public ControllerLink {
 public:
  FuzzedLink(bool serial, std::vector<uint8_t> delivered) : serial_(serial), delivered_(std::move(delivered)) {}
  bool IsConnected() const override { return true; }
  void Close() override {}

 protected:
  bool exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                std::vector<uint8_t>& reply) override {
    if (request.empty()) std::abort();  // a command never sends an empty frame
    if (!serial_) {
      reply = delivered_;
      return acceptDatagramReply(timing, reply);
    }
    if (delivered_.size() < 2) return false;  // the port timed out
    const size_t size = serialReplySize(delivered_.data(), timing);
    if (size == 0 || delivered_.size() < size) return false;
    reply.assign(delivered_.begin(), delivered_.begin() + static_cast<long>(size));
    return true;
  }

 private:
  bool serial_;
  std::vector<uint8_t> delivered_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool serial = in.ConsumeBool();
  const int command = in.ConsumeIntegralInRange(0, 17);
  const long address = in.ConsumeIntegral<uint16_t>();
  const uint8_t fileType = in.ConsumeIntegralInRange<uint8_t>(0, 8);
  const uint16_t start = in.ConsumeIntegral<uint16_t>();
  const uint8_t count = in.ConsumeIntegral<uint8_t>();
  std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 260));
  FuzzedLink link(serial, in.ConsumeRemainingBytes<uint8_t>());

  uint8_t block[64];
  uint8_t record[12];
  uint16_t u16 = 0;
  uint32_t a = 0, d = 0;
  switch (command) {
    case 0: link.ReadParam(address, block); break;
    case 1: link.ReadState(address, u16, record); break;
    case 2: link.ReadVersion(address, u16); break;
    case 3: link.ReadTime(address, block); break;
    case 4: {
      // Exactly the bytes the call may fill, so a write past them is caught.
      std::vector<uint8_t> out(size_t{count} * recordSize(fileType));
      link.ReadData(address, fileType, start, count, out.data());
      break;
    }
    case 5: link.ReadRecordCount(address, fileType, u16); break;
    case 6: link.WriteReadCount(address, fileType, start); break;
    case 7: link.AddRecord(address, fileType, payload.data(), payload.size()); break;
    case 8: link.DeleteRecord(address, fileType, payload.data(), payload.size()); break;
    case 9: link.DeleteAllRecord(address); break;
    case 10: link.RestartMachine(address); break;
    case 11: link.ResetMachine(address); break;
    case 12: link.RestoreAllRecord(address, u16); break;
    case 13: link.OpenDoor(address, count); break;
    case 14: link.DeleteFile(address, fileType); break;
    case 15: link.UpdateTime(address, block); break;
    case 16: link.ReadAddDel(address, fileType, a, d); break;
    case 17: link.WriteAddDel(address, fileType, start, count); break;
  }
  return 0;
}
