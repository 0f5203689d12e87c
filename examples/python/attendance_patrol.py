#!/usr/bin/env python3
"""Attendance and patrol results from the punches of a sample database.

Creates a sample database with a week of punches (2026-03-02 to 2026-03-08), then
  1. Zentu.Attendance NormalTreatment: fixed hours for department 1 (Saturday and
     Sunday rest), ReverseTreatment: shifts for department 2; zentu.RunJob waits for State 1000;
  2. Zentu.Patrol Treatment for every patrol user; zentu.RunJob waits for CurrentState -1;
and prints what they wrote to kaoq_result and XJ_RESULT. No controller is needed.

    examples/run_example.sh none python3 examples/python/attendance_patrol.py
"""
import sqlite3

import zentu

from example_env import ExampleFailed, run, sample_database

FIRST, LAST = "2026-03-02", "2026-03-08"
PATROL_RESULTS = {0: "free day", 1: "on time", 2: "early", 3: "late", 4: "missed"}


def main():
    path, cs = sample_database("attendance.db", employees=30, punches=True)
    att = zentu.CreateObject("Zentu.Attendance")
    att.ConnectionString = cs
    for what, method, args in (("fixed hours, department 1", "NormalTreatment", ("", "", 1, FIRST, LAST, 1)),
                               ("shifts, department 2", "ReverseTreatment", ("", "", 2, FIRST, LAST))):
        # Starts the run and waits while State is 1 or 2: 1000 done, negative failed.
        state = zentu.RunJob(att, method, *args, timeout=120)
        print(f"attendance run ({what}): state {state}")
        if state != 1000:
            raise ExampleFailed(f"the attendance run ({what}) ended with state {state}")

    patrol = zentu.CreateObject("Zentu.Patrol")
    patrol.ConnectionString = cs
    # Every patrol user, every day of the range; a patrol run always ends at -1.
    users = set()  # the progress shows the SYS_EMPLOYEE.id of the patrol user under evaluation
    state = zentu.RunJob(patrol, "Treatment", 0, 0, FIRST, LAST, timeout=120,
                         progress=lambda p: p.state > 0 and users.add(p.state))
    print(f"patrol run: state {state} (ended), {len(users)} patrol users seen under evaluation")

    db = sqlite3.connect(path)
    days, late, early, absent, rest = db.execute(
        "select count(*), sum(cdcs), sum(ztcs), sum(kgcs), sum(isrest>0) from kaoq_result").fetchone()
    print(f"kaoq_result: {days} employee-days, {rest} rest days or holidays, {late or 0} late, "
          f"{early or 0} early leave, {absent or 0} absences")
    for name, stime, restname, sbsj1, sbzt1 in db.execute(
            "select e.xm, r.stime, r.restname, r.sbsj1, r.sbzt1 from kaoq_result r join SYS_EMPLOYEE e "
            "on e.id=r.gzbhid order by r.gzbhid, r.stime limit 5"):
        print(f"  {name} {stime[:10]}: {restname or ''} clock-in {sbsj1 or '-'} {sbzt1 or ''}")
    patrol_rows = dict(db.execute("select result, count(*) from XJ_RESULT group by result").fetchall())
    print("XJ_RESULT: " + ", ".join(f"{PATROL_RESULTS[r]} {n}" for r, n in sorted(patrol_rows.items())))
    db.close()
    if days == 0 or not patrol_rows:
        raise ExampleFailed(f"no results written (attendance {days}, patrol {sum(patrol_rows.values())})")


if __name__ == "__main__":
    run(main)
