// The process-wide patrol run: its parameter block, the run state that clients
// poll, and the acceptance of a new run. There is one patrol run at a time per
// process, whichever object asks for it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zentu::patrol {

// Run state values as clients read them.
inline constexpr int32_t kStateNoRunYet = 0;  // also: accepted, no card holder reached yet
inline constexpr int32_t kStateEnded = -1;    // completed, nothing to do, or stopped by an error
// Any value above 0 is the id of the card holder under evaluation.

// How the last run ended, readable once the state reads -1 (LastOutcome).
enum class RunOutcome : int32_t {
  None = 0,          // no run has ended since load, or a run is under way
  Completed = 1,     // every selected card holder and day was evaluated
  NothingToDo = 2,   // no configuration row or a negative day range: nothing written
  Failed = -1,       // a database error stopped the run; the day under way is as it was
  RunLocked = -2,    // another process is evaluating patrols on the database; nothing written
};

struct RunParameters {
  int32_t employeeId = 0;    // > 0: only this card holder
  int32_t departmentId = 0;  // > 0: only card holders of this department
  std::string startDate;     // at most 10 characters
  std::string endDate;       // at most 10 characters
  std::string connectionString;
};

struct RunRequest {
  int32_t employeeId = 0;
  int32_t departmentId = 0;
  std::string_view startDate;
  std::string_view endDate;
  std::string_view connectionString;
};

// The value CurrentState shows.
int32_t currentRunState();

// The outcome of the last run that ended; None while a run is under way.
RunOutcome lastRunOutcome();

// True from the moment a run is accepted until its worker has finished,
// including the stretch where the state still reads 0.
bool runActive();

// The work of a run: reads the parameter block, shows progress in `state` and
// returns how it ended. The run control sets the final state itself; a work
// that throws has failed.
using RunWork = std::function<RunOutcome(const RunParameters& parameters, std::atomic<int32_t>& state)>;

// Accepts a run and starts a worker thread that does `work`, unless the
// connection string is empty or a run is active. `hold` is kept by the worker until it has finished
// (the automation class passes a server lock here so that the library stays
// loaded while a run outlives its object). Returns whether the run was accepted.
bool startRun(const RunRequest& request, RunWork work, std::shared_ptr<void> hold = {});

}  // namespace zentu::patrol
