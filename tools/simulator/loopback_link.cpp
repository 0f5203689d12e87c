#include "tools/simulator/loopback_link.h"

#include "protocol/frame.h"

namespace zentu::sim {

LoopbackLink::LoopbackLink(ControllerModel& model, FaultSettings faults)
    : model_(model), ownFaults_(faults), faults_(ownFaults_) {}

LoopbackLink::LoopbackLink(ControllerModel& model, FaultPlan& sharedFaults) : model_(model), faults_(sharedFaults) {}

bool LoopbackLink::Connect() {
  connected_ = true;
  return true;
}

bool LoopbackLink::exchange(const std::vector<uint8_t>& request, const protocol::CommandTiming& timing,
                            std::vector<uint8_t>& reply) {
  if (!connected_) return false;
  ++exchanges_;
  std::vector<Transmission> sent = faults_.shape(model_.handle(request), false);
  if (sent.empty()) return false;
  // The first datagram is the one taken; a real reply behind a stale one is
  // thrown away by the drain before the next request.
  reply = sent.front().bytes;
  if (reply.size() > timing.capacity) reply.resize(timing.capacity);
  return protocol::checksumAccepted(reply.data(), reply.size());
}

}  // namespace zentu::sim
