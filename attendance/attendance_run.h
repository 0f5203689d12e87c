// An attendance run: punch import, the selected employees, and every day of the
// range evaluated into kaoq_result. Runs either on the calling thread (the run
// itself) or in a worker started by a launch, which publishes the outcome in the
// process-wide run state.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "attendance/run_state.h"

namespace zentu::attendance {

// The employee query of a run, its texts quoted.
std::string employeeQuery(const RunParameters& parameters);

// Runs to the end on the calling thread and returns the final state: state::kDone
// or one of the negative codes of run_state.h. Touches neither the process-wide
// state nor the parameter block.
int16_t runAttendance(RunKind kind, const RunParameters& parameters, const LanguageStrings& languageStrings);

// Starts a run in the process's run worker (platform/common/run_worker.h) and
// returns at once. Refused (false)
// when the connection string is empty or a run is active in the process; the
// refusal leaves the state as it was. On acceptance the state reads 1 or 2 at
// once (so a second launch made before the worker starts is refused too), and
// the worker sets the final state when it ends. keepAlive is held by the worker
// for its whole life (the automation class passes a lock on the server library).
bool launchAttendance(RunKind kind, RunParameters parameters, std::shared_ptr<void> keepAlive = nullptr);

}  // namespace zentu::attendance
