// The simulator's serial side: a byte stream cut into request frames, each
// answered by the controller model and shaped by a fault plan.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "protocol/frame.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/fault_plan.h"
#include "tools/simulator/frame_assembler.h"

using namespace zentu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  sim::FaultSettings faults;
  faults.dropEvery = in.ConsumeIntegralInRange(0u, 5u);
  faults.corruptEvery = in.ConsumeIntegralInRange(0u, 5u);
  faults.staleEvery = in.ConsumeIntegralInRange(0u, 5u);
  faults.splitPieces = in.ConsumeIntegralInRange(0u, 300u);
  sim::FaultPlan plan(faults);
  sim::ControllerModel model;
  if (in.ConsumeBool()) model.setAddress(in.ConsumeIntegral<uint16_t>());
  if (in.ConsumeBool()) model.setCardRecordSize(21);
  sim::FrameAssembler assembler;

  while (in.remaining_bytes() > 0) {
    if (in.ConsumeIntegralInRange(0, 15) == 0) assembler.reset();  // a quiet gap
    const std::vector<uint8_t> chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 300));
    assembler.feed(chunk.data(), chunk.size());
    std::vector<uint8_t> frame;
    while (assembler.next(frame)) {
      if (!protocol::isWholeFrame(frame.data(), frame.size())) std::abort();
      const std::vector<uint8_t> reply = model.handle(frame);
      if (!reply.empty() && !protocol::isWholeFrame(reply.data(), reply.size())) std::abort();
      size_t shaped = 0;
      for (const auto& piece : plan.shape(reply, true)) shaped += piece.bytes.size();
      // At most the reply and one stale copy of the previous one.
      if (shaped > reply.size() + protocol::kMaxFrameSize) std::abort();
    }
  }
  // Extraction requests arrive as datagrams of plain text.
  model.handle(std::vector<uint8_t>(data, data + size));
  return 0;
}
