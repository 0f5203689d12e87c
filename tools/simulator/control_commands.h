// The commands a running simulator takes on its control channel, one line
// each, answered with one text that starts "ok" or "error". They change the
// model and the fault plan on the simulator's own thread.
//
//   swipe CARD [DOOR [STATUS [YYYY-MM-DD HH:MM:SS]]]   queue an access record
//                                   (door 1, status 0, the simulator's clock)
//   clock YYYY-MM-DD HH:MM:SS       set the clock
//   fault NAME N                    drop-every, corrupt-every, stale-every,
//                                   delay-ms, split-serial, split-pause-ms
//   fault clear                     no faults
//   status                          address, records, clock, entries, faults
//   state                           the whole state as JSON (the --state format)
//   help                            this list
#pragma once
#include <string>

#include "tools/simulator/controller_model.h"
#include "tools/simulator/fault_plan.h"

namespace zentu::sim {

std::string runControlCommand(ControllerModel& model, FaultPlan& faults, const std::string& line);

}  // namespace zentu::sim
