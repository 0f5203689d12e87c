// The patrol evaluation: for each selected card holder and each day of the
// range, scores every checkpoint of the day's tasks against the recorded
// punches, writes XJ_RESULT rows and marks the punches it used.
#pragma once
#include <atomic>
#include <cstdint>

#include "patrol/run_control.h"

namespace zentu::patrol {

// Runs one evaluation on a connection of its own. `state` receives the id of
// each card holder as it is reached; the caller sets the final state. Each
// (card holder, day) is rewritten in one transaction, so a failure leaves the
// day under way as it was. Refused (RunLocked) while another connection or
// process holds the patrol run lock of the database.
RunOutcome evaluatePatrol(const RunParameters& parameters, std::atomic<int32_t>& state);

// startRun with evaluatePatrol as the work: what Treatment does.
bool startPatrolRun(const RunRequest& request, std::shared_ptr<void> hold = {});

}  // namespace zentu::patrol
