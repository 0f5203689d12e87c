/*
 * Scores patrol visits against card punches. evaluatePatrol wraps one Evaluation in logging and
 * exception handling. run opens its own connection, takes the database's patrol run lock and reads
 * the OnTime and LostTime tolerances, then evaluates each selected card holder day by day, one
 * transaction per day. A day clears that holder's punch marks and result rows, then writes either
 * a free-day row (result 0) or one row per checkpoint of each line task: 1 on time, 2 early, 3
 * late, 4 missed. The four record sets share the one connection and are reopened for each use.
 */
#include "patrol/evaluation.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "db/oledb2.h"
#include "db/transaction.h"
#include "patrol/day_time.h"
#include "platform/common/diag.h"
#include "platform/common/progress_log.h"
#include "platform/common/strprintf.h"

namespace zentu::patrol {
namespace {

using oledb2::CADODatabase;
using oledb2::CADOException;
using oledb2::CADORecordset;
using oledb2::DateTimeValue;

constexpr int32_t kSecondsPerDay = 86400;

int32_t secondOfDay(const DateTimeValue& value) {
  // A task without a time of day starts at midnight.
  if (value.status != DateTimeValue::Valid) return 0;
  return value.hour * 3600 + value.minute * 60 + value.second;
}

// This is the form written back into #...# literals when a punch is marked as used and recorded.
std::string momentText(const DateTimeValue& value) {
  return strprintf("%04d-%02d-%02d %02d:%02d:%02d", value.year, value.month, value.day, value.hour,
                   value.minute, value.second);
}

// One checkpoint to score: where the guard must punch and what the result row
// records about it.
struct Checkpoint {
  long id = 0;  // written as linelistid
  long controller = 0;
  // Minutes after the previous checkpoint's expected time, on a timed line.
  long timeout = 0;
  // Set from the line's type: 0 is timed, and any other type scores against the task's
  // begin-to-end window.
  bool timed = true;
};

class Evaluation {
 public:
  // db_ is declared before the record sets, so it already exists when they are bound to it.
  Evaluation() : holders_(&db_), tasks_(&db_), checkpoints_(&db_), punches_(&db_) {}

  // Closes whatever a stopped run left open; a failure to close changes
  // nothing for the client, whose run has ended either way.
  ~Evaluation() {
    try {
      // The record sets close before the connection they are bound to.
      for (CADORecordset* rs : {&punches_, &checkpoints_, &tasks_, &holders_}) rs->Close();
      db_.Close();
    } catch (...) {
    }
  }

  RunOutcome run(const RunParameters& p, std::atomic<int32_t>& state) {
    if (!db_.Open(p.connectionString, "", "")) {
      diag("patrol error");
      return RunOutcome::Failed;
    }
    // One patrol run per database at a time, whichever process asks.
    zentu::db::RunLock runLock(db_, zentu::db::kPatrolRunLock);
    if (!runLock.held()) {
      diag("patrol: another process is evaluating patrols on this database");
      return RunOutcome::RunLocked;
    }

    // Without a configuration row there are no tolerances to score with, so the run ends before it
    // reads any date.
    if (!holders_.Open("select * from XJ_CONFIG") || holders_.IsEOF()) return RunOutcome::NothingToDo;
    holders_.FieldValue("OnTime", onTime_);
    holders_.FieldValue("LostTime", lostTime_);

    // Selects patrol users whose card is not '0'; a positive employeeId or departmentId narrows
    // the selection further.
    std::string holderQuery =
        "select id from SYS_EMPLOYEE where kh<>'0' and id in(select gzbhid from XJ_USER)";
    if (p.employeeId > 0) holderQuery += strprintf(" and id=%d", p.employeeId);
    if (p.departmentId > 0) holderQuery += strprintf(" and bmid=%d", p.departmentId);

    // A text that is not a date stands for the present moment.
    const Moment start = parseMoment(p.startDate).value_or(localNow());
    const Moment end = parseMoment(p.endDate).value_or(localNow());
    // From 2024-03-04 to 2024-03-08, both at midnight, lastDay is 4, so days 0..4 are evaluated,
    // five in all.
    const int64_t lastDay = wholeDaysBetween(start, end);
    if (lastDay < 0) return RunOutcome::NothingToDo;

    holders_.Close();
    holders_.Open(holderQuery);
    // The record count is taken only when info logging is on.
    ProgressLog progress("card holders", logEnabled(LogLevel::info) ? holders_.CountRecords() : 0);
    uint64_t done = 0;
    for (; !holders_.IsEOF(); holders_.MoveNext()) {
      long holder = 0;
      holders_.FieldValue(0, holder);
      // Lets the caller see which card holder is being evaluated.
      state.store(static_cast<int32_t>(holder));
      for (int64_t i = 0; i <= lastDay; ++i) {
        // The day's punch marks and rows change together or not at all.
        zentu::db::Transaction transaction(db_);
        evaluateDay(static_cast<int>(holder), start.dayNumber + i);
        // An exception from evaluateDay skips commit and leaves run through evaluatePatrol's
        // handlers.
        transaction.commit();
      }
      progress.step(++done);
    }
    holders_.Close();
    return RunOutcome::Completed;
  }

 private:
  void evaluateDay(int holder, int64_t dayNumber) {
    const std::string day = dayText(dayNumber);
    // Set before any scoring, because takePunch marks punches from this moment onward.
    reachStart_ = earliestReachableMoment(dayNumber);

    // Only this card holder's punches and rows: other card holders' marks and
    // results are theirs and stay as their own last evaluation left them.
    db_.Execute(strprintf("update MJ_RECORD_SKSJ set xjdeal=0 where gzbhid=%d and datediff('d',date_time,#%s#)=0",
                          holder, day.c_str()));
    db_.Execute(strprintf("delete from XJ_RESULT where gzbhid=%d and datediff('d',begindate,#%s#)=0", holder,
                          day.c_str()));

    tasks_.Open(strprintf("select lineid,begindate,begintime,enddate,endtime from XJ_TASK where gzbhid=%d and "
                          "datediff('d',begindate,#%s#)>=0 and datediff('d',enddate,#%s#)<=0 and lineid=0",
                          holder, day.c_str(), day.c_str()));
    if (!tasks_.IsEOF()) {
      // A free day has no checkpoint: the row carries the free task's begin
      // time on that day and controller 0.
      DateTimeValue begin;
      tasks_.FieldValue(2, begin);
      const std::string beginText = day + " " + timeOfDayText(secondOfDay(begin));
      db_.Execute(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,result) "
                            "values(%d,#%s#,#%s#,now,0,%d,0)",
                            holder, day.c_str(), beginText.c_str(), 0));
      tasks_.Close();
      return;
    }
    tasks_.Close();

    tasks_.Open(strprintf(
        "select lineid,begindate,begintime,enddate,endtime,datediff('n',begintime,endtime) as timecount from "
        "XJ_TASK where gzbhid=%d and datediff('d',begindate,#%s#)>=0 and datediff('d',enddate,#%s#)<=0 and "
        "lineid>0 order by begindate,begintime",
        holder, day.c_str(), day.c_str()));
    // tasks_ stays open while evaluateTask uses checkpoints_ and punches_, which are separate
    // record sets.
    for (; !tasks_.IsEOF(); tasks_.MoveNext()) {
      long line = 0;
      DateTimeValue begin, end;
      tasks_.FieldValue(0, line);
      tasks_.FieldValue(2, begin);
      tasks_.FieldValue(4, end);
      evaluateTask(holder, day, static_cast<int>(line), secondOfDay(begin), secondOfDay(end));
    }
    tasks_.Close();
  }

  void evaluateTask(int holder, const std::string& day, int line, int32_t begin, int32_t end) {
    checkpoints_.Open(strprintf("select a.id,a.mjjbh,a.timeout,b.type from XJ_LINELIST as a,XJ_LINE as b where "
                                "b.id=a.lineid and a.lineid=%d order by a.id",
                                line));
    // The expected visits of a timed line follow one another: each checkpoint's
    // timeout counts from the previous checkpoint's expected time.
    int64_t elapsedMinutes = 0;
    for (; !checkpoints_.IsEOF(); checkpoints_.MoveNext()) {
      Checkpoint cp;
      long type = 0;
      checkpoints_.FieldValue(0, cp.id);
      checkpoints_.FieldValue(1, cp.controller);
      checkpoints_.FieldValue(2, cp.timeout);
      checkpoints_.FieldValue(3, type);
      cp.timed = type == 0;
      if (cp.timed) {
        elapsedMinutes += cp.timeout;
        scoreTimed(holder, day, line, cp, advanceTimeOfDay(begin, elapsedMinutes));
      } else {
        // A period checkpoint is scored against the task's whole window and does not advance
        // elapsedMinutes.
        scorePeriod(holder, day, line, cp, begin, end);
      }
    }
    checkpoints_.Close();
  }

  void scoreTimed(int holder, const std::string& day, int line, const Checkpoint& cp, int32_t expectedSecond) {
    const std::string expected = day + " " + timeOfDayText(expectedSecond);
    const char* e = expected.c_str();
    const int controller = static_cast<int>(cp.controller);
    const int onTime = static_cast<int>(onTime_), lostTime = static_cast<int>(lostTime_);

    // Take OnTime 5, LostTime 30 and an expected 09:10. The first try takes the nearest punch from
    // 09:05 to 09:15. The second takes the latest punch from 08:40 to 09:04, and the third the
    // earliest from 09:16 to 09:40.
    const std::string tries[3] = {
        strprintf("select bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "abs(datediff('n',date_time,#%s#))<=%d and xjdeal=0 order by abs(datediff('n',date_time,#%s#))",
                  holder, controller, e, onTime, e),
        strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "datediff('n',date_time,#%s#)>%d and xjdeal=0 and datediff('n',date_time,#%s#)<=%d order by "
                  "date_time desc",
                  holder, controller, e, onTime, e, lostTime),
        strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "datediff('n',#%s#,date_time)>%d and xjdeal=0 and datediff('n',#%s#,date_time)<=%d order by "
                  "date_time",
                  holder, controller, e, onTime, e, lostTime),
    };
    // The tries run in code order, so an on-time punch wins over an early one and an early one
    // over a late one. The code written is the number of the try that found the punch.
    for (int code = 1; code <= 3; ++code) {
      std::optional<std::string> punch = takePunch(holder, tries[code - 1]);
      if (!punch) continue;
      db_.Execute(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,linelistid,"
                            "result) values(%d,#%s#,#%s#,#%s#,%d,%d,%d,%d)",
                            holder, day.c_str(), e, punch->c_str(), line, controller, static_cast<int>(cp.id), code));
      punches_.Close();
      return;
    }
    // No try found a punch, so the visit is missed: result 4, stamped with the moment of writing.
    db_.Execute(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,linelistid,result) "
                          "values(%d,#%s#,#%s#,now,%d,%d,%d,4)",
                          holder, day.c_str(), e, line, controller, static_cast<int>(cp.id)));
  }

  void scorePeriod(int holder, const std::string& day, int line, const Checkpoint& cp, int32_t beginSecond,
                   int32_t endSecond) {
    const std::string beginTime = timeOfDayText(beginSecond), endTime = timeOfDayText(endSecond);
    const char* d = day.c_str();
    const char* b = beginTime.c_str();
    const char* en = endTime.c_str();
    const int controller = static_cast<int>(cp.controller);
    const int onTime = static_cast<int>(onTime_), lostTime = static_cast<int>(lostTime_);

    // Take a 09:00 to 10:00 window with OnTime 5 and LostTime 30. The first try takes the earliest
    // punch from 08:55 to 10:05 and the second the latest from 08:30 to 08:55. The third takes the
    // earliest from 09:05 to 09:30, measured from the window's begin.
    const std::string tries[3] = {
        strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "datediff('n',date_time,dateadd('n',-%d,#%s %s#))<=0 and "
                  "datediff('n',date_time,dateadd('n',%d,#%s %s#))>=0 and xjdeal=0 order by date_time",
                  holder, controller, onTime, d, b, onTime, d, en),
        strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "datediff('n',date_time,dateadd('n',-%d,#%s %s#))>=0 and "
                  "datediff('n',date_time,dateadd('n',-%d,#%s %s#))<=0 and xjdeal=0 order by date_time desc",
                  holder, controller, onTime, d, b, lostTime, d, b),
        strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                  "datediff('n',date_time,dateadd('n',%d,#%s %s#))<=0 and "
                  "datediff('n',date_time,dateadd('n',%d,#%s %s#))>=0 and xjdeal=0 order by date_time",
                  holder, controller, onTime, d, b, lostTime, d, b),
    };
    for (int code = 1; code <= 3; ++code) {
      std::optional<std::string> punch = takePunch(holder, tries[code - 1]);
      if (!punch) continue;
      // A period row records the window's begin and end as full dates and times, where a timed row
      // has a single expected moment.
      db_.Execute(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,"
                            "linelistid,result) values(%d,#%s#,#%s %s#,#%s %s#,#%s#,%d,%d,%d,%d)",
                            holder, d, d, b, d, en, punch->c_str(), line, controller, static_cast<int>(cp.id), code));
      punches_.Close();
      return;
    }
    db_.Execute(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,"
                          "linelistid,result) values(%d,#%s#,#%s %s#,#%s %s#,now,%d,%d,%d,4)",
                          holder, d, d, b, d, en, line, controller, static_cast<int>(cp.id)));
  }

  // Runs one try. When it finds a punch, marks it used, together with every
  // earlier unused punch of this card holder back to the earliest moment the
  // day's windows can reach, so that a later checkpoint needs a later punch.
  // The punch result set stays open until the row is written.
  std::optional<std::string> takePunch(int holder, const std::string& query) {
    punches_.Open(query);
    if (punches_.IsEOF()) {
      punches_.Close();
      return std::nullopt;
    }
    DateTimeValue when;
    punches_.FieldValue(1, when);
    const std::string punch = momentText(when);
    // Marks every unused punch of this holder, at any door, from reachStart_ up to and including
    // the chosen punch.
    db_.Execute(strprintf("update MJ_RECORD_SKSJ set xjdeal=1 where gzbhid=%d and datediff('s',date_time,#%s#)>=0 "
                          "and datediff('s',#%s#,date_time)>=0 and xjdeal=0",
                          holder, punch.c_str(), reachStart_.c_str()));
    return punch;
  }

  // No window of a day opens earlier than midnight minus the larger tolerance
  // (taken by size: a negative tolerance widens a window the other way).
  std::string earliestReachableMoment(int64_t dayNumber) const {
    // With tolerances 5 and 30 on 2024-03-04, the day reaches back 30 minutes to 2024-03-03
    // 23:30:00. The adjustment below floors the division for moments before 1970, where seconds is
    // negative and C++ division would round toward zero.
    const int64_t minutes = std::max<int64_t>(std::llabs(onTime_), std::llabs(lostTime_));
    const int64_t seconds = dayNumber * kSecondsPerDay - minutes * 60;
    int64_t reachDay = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
      rest += kSecondsPerDay;
      --reachDay;
    }
    return dayText(reachDay) + " " + timeOfDayText(static_cast<int32_t>(rest));
  }

  CADODatabase db_;
  CADORecordset holders_, tasks_, checkpoints_, punches_;
  // Tolerances in minutes, read from XJ_CONFIG once per run.
  long onTime_ = 0, lostTime_ = 0;
  std::string reachStart_;
};

}  // namespace

// Gives the text for the run's closing log line.
static const char* outcomeText(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Completed: return "completed";
    case RunOutcome::NothingToDo: return "nothing to do";
    case RunOutcome::Failed: return "failed";
    case RunOutcome::RunLocked: return "refused, another run holds the database";
    case RunOutcome::None: break;
  }
  return "unknown";
}

RunOutcome evaluatePatrol(const RunParameters& parameters, std::atomic<int32_t>& state) {
  reloadLogSettings();
  LogScope scope(strprintf("Patrol Treatment %s..%s", parameters.startDate.c_str(), parameters.endDate.c_str()));
  logLine(LogLevel::info, "run started");
  // Stays Failed whenever an exception escapes the run, once its message has gone to diag.
  RunOutcome outcome = RunOutcome::Failed;
  try {
    // The Evaluation is destroyed inside the try, so it closes its record sets and connection
    // before the run's end is logged.
    Evaluation evaluation;
    outcome = evaluation.run(parameters, state);
  } catch (const CADOException& e) {
    diag("patrol:" + e.GetErrorMessage());
  } catch (...) {
    diag("patrol error");
  }
  if (logEnabled(LogLevel::info)) logLine(LogLevel::info, std::string("run ended: ") + outcomeText(outcome));
  return outcome;
}

// Hands evaluatePatrol to startRun, passing the request and hold along unchanged.
bool startPatrolRun(const RunRequest& request, std::shared_ptr<void> hold) {
  return startRun(
      request, [](const RunParameters& p, std::atomic<int32_t>& state) { return evaluatePatrol(p, state); },
      std::move(hold));
}

}  // namespace zentu::patrol
