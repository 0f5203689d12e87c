#!/usr/bin/env python3
"""The jobs of jobs.vbs through the Linux build, on the same kind of database
and controller state, for the test harness to compare the two databases.

    jobs.py CONNECTION-STRING
"""
import sys
import time

import zentu

CODING = 10001


def wait_for(read_state, final):
    deadline = time.monotonic() + 120
    state = read_state()
    while state not in final and state >= 0 and time.monotonic() < deadline:
        time.sleep(0.1)
        state = read_state()
    return state


def main():
    cs = sys.argv[1]
    engine = zentu.CreateObject("Zentu.AccessControl.UdpDb")
    engine.ConnectionString = cs
    engine.UpdateAll(CODING)
    ok = wait_for(lambda: engine.CurrentState, (1000,)) == 1000
    engine.ReadRecord(CODING, 100)
    ok = wait_for(lambda: engine.CurrentState, (1000,)) == 1000 and ok

    att = zentu.CreateObject("Zentu.Attendance")
    att.ConnectionString = cs
    att.NormalTreatment("", "", 1, "2026-03-02", "2026-03-08", 1)
    ok = wait_for(lambda: att.State, (1000,)) == 1000 and ok
    att.ReverseTreatment("", "", 2, "2026-03-02", "2026-03-08")
    ok = wait_for(lambda: att.State, (1000,)) == 1000 and ok

    patrol = zentu.CreateObject("Zentu.Patrol")
    patrol.ConnectionString = cs
    patrol.Treatment(0, 0, "2026-03-02", "2026-03-08")
    ok = wait_for(lambda: patrol.CurrentState, (-1,)) == -1 and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
