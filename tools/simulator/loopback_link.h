// A controller link that calls a ControllerModel in-process, for testing code
// that drives controllers without sockets or terminals.
//
// Replies pass the same acceptance as on UDP: cut to the command's capacity,
// then the checksum test. Faults from a FaultSettings apply as on UDP: the
// first datagram that would arrive is the one taken; delays and splits do not
// apply.
#pragma once
#include "protocol/link.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/fault_plan.h"

namespace zentu::sim {

class LoopbackLink : public protocol::ControllerLink {
 public:
  explicit LoopbackLink(ControllerModel& model, FaultSettings faults = {});
  // Shapes replies with a plan shared by several links, so that replies are
  // counted across them as a simulator serving one host after another does.
  LoopbackLink(ControllerModel& model, FaultPlan& sharedFaults);
  // Starts connected; Close disconnects and Connect reconnects.
  bool Connect();
  bool IsConnected() const override { return connected_; }
  void Close() override { connected_ = false; }
  // Number of exchanges attempted while connected.
  size_t exchanges() const { return exchanges_; }

 protected:
  bool exchange(const std::vector<uint8_t>& request, const protocol::CommandTiming& timing,
                std::vector<uint8_t>& reply) override;

 private:
  ControllerModel& model_;
  FaultPlan ownFaults_;
  FaultPlan& faults_;
  bool connected_ = true;
  size_t exchanges_ = 0;
};

}  // namespace zentu::sim
