#!/usr/bin/env python3
"""Runs the demonstration in its quick mode and checks what it leaves behind: the
database, the simulated controllers' state and the process table.

First it interrupts a run half-way and checks that no simulator outlives it; the
full run that follows is then also the second run in the same work folder.

With ZENTU_TEST_PROVIDER=postgresql both runs use a schema of their own on the
server ZENTU_TEST_POSTGRES names (exit status 77, skipped, without one).

Usage: test_demo.py BUILD_DIR WORK_DIR
"""
import json
import os
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dbconn  # noqa: E402

BUILD, WORK = sys.argv[1], sys.argv[2]
DEMO = [sys.executable, os.path.join(HERE, "demo.py"), "--build", BUILD, "--quick", "--workdir", WORK]
SERVER = os.environ.get("ZENTU_TEST_POSTGRES", "") if os.environ.get("ZENTU_TEST_PROVIDER") == "postgresql" else None
SCHEMAS = []


def demo_on_fresh_database():
    """The demo's command on a new database: its work folder's file, or a new schema on the server."""
    if SERVER is None:
        return list(DEMO)
    schema = f"zentu_demo_{os.getpid()}_{len(SCHEMAS) + 1}"
    dbconn.ServerDatabase(SERVER).execute(f"drop schema if exists {schema} cascade; create schema {schema}")
    SCHEMAS.append(schema)
    url = SERVER + ("&" if "?" in SERVER else "?") + f"options=-csearch_path%3D{schema}"
    return DEMO + ["--database", url]


def database_of_last_run():
    if SERVER is None:
        return dbconn.connect(os.path.join(WORK, "zentu.db"))
    return dbconn.ServerDatabase(SERVER + ("&" if "?" in SERVER else "?") + f"options=-csearch_path%3D{SCHEMAS[-1]}")


def simulators_of(workdir):
    """Pids of zentu-simulator processes started for this work folder."""
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and args[0].endswith(b"zentu-simulator") and any(workdir.encode() in a for a in args):
            pids.append(int(pid))
    return pids


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # An interrupted run: stop it once the controllers are up.
        proc = subprocess.Popen(demo_on_fresh_database(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in proc.stdout:
            if line.startswith("== 1."):
                break
        proc.send_signal(signal.SIGINT)
        cls.interrupted_rc = proc.wait(timeout=60)
        proc.stdout.close()
        time.sleep(0.5)
        cls.stray_after_interrupt = simulators_of(WORK)
        # A complete run.
        done = subprocess.run(demo_on_fresh_database(), capture_output=True, text=True, timeout=900)
        cls.rc, cls.output = done.returncode, done.stdout + done.stderr
        cls.stray_after_run = simulators_of(WORK)
        cls.db = database_of_last_run()

    @classmethod
    def tearDownClass(cls):
        cls.db.close()
        for schema in SCHEMAS:
            dbconn.ServerDatabase(SERVER).execute(f"drop schema if exists {schema} cascade")

    def state(self, name):
        with open(os.path.join(WORK, name), encoding="utf-8") as f:
            return json.load(f)

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()[0]

    def test_interrupted_run_leaves_no_process(self):
        self.assertNotEqual(self.interrupted_rc, 0)
        self.assertEqual(self.stray_after_interrupt, [])

    def test_complete_run_succeeds_and_stops_its_controllers(self):
        self.assertEqual(self.rc, 0, self.output[-3000:])
        self.assertEqual(self.stray_after_run, [])
        self.assertIn("report.html", self.output)
        self.assertTrue(os.path.getsize(os.path.join(WORK, "report.html")) > 1000)

    def test_controllers_hold_the_database_card_holders(self):
        for name, machine in (("udp-controller.json", 1), ("serial-controller.json", 2)):
            held = sorted(int(e[:8], 16) for e in self.state(name)["files"]["1"])
            wanted = sorted(int(r[0]) for r in self.db.execute(
                "select cardNo from MJ_USER_MACHINE where machineId=? and cardNo<>'0'", (machine,)))
            self.assertEqual(held, wanted, name)
            add, dele = self.state(name)["counters"]["1"]
            self.assertEqual(add, self.one("select max(addindex) from MJ_USER_MACHINE where machineId=?", machine))
            self.assertEqual(dele, self.one("select delIndex from MJ_USER_MACHINE_DELE where cardNo='0' "
                                            "and machineId=?", machine))

    def test_every_record_was_collected_once(self):
        total = 0
        for name in ("udp-controller.json", "serial-controller.json"):
            s = self.state(name)
            self.assertEqual(s.get("read_pointer", 0), len(s["records"]), name)
            total += len(s["records"])
        swipes = self.one("select count(*) from MJ_RECORD_SKSJ")
        events = self.one("select count(*) from MJ_RECORD_EVENT")
        self.assertEqual(events, 1)
        self.assertEqual(swipes + events, total)
        self.assertEqual(self.one("select count(*) from MJ_RECORD_SKSJ where flag=3"), 1)  # the unknown card
        self.assertEqual(self.one("select count(*) from MJ_RECORD_SKSJ where flag=2"), 1)  # the unknown door
        self.assertEqual(self.one("select count(*) from KAOQ_SKSJ"), 0)  # all imported by the attendance runs

    def test_one_attendance_row_per_employee_and_day(self):
        employees = self.one("select count(*) from SYS_EMPLOYEE where bmid in (1,2,3)")
        days = self.one("select count(distinct substr(cast(stime as text),1,10)) from kaoq_result")
        self.assertEqual(days, 7)
        self.assertEqual(self.one("select count(*) from kaoq_result"), employees * days)
        self.assertEqual(self.one("select count(*) from (select gzbhid, substr(cast(stime as text),1,10) from kaoq_result "
                                  "group by 1, 2 having count(*) > 1) as twice"), 0)
        # Fixed-hours weekends are rest rows; shift days without a schedule say so.
        self.assertGreater(self.one("select count(*) from kaoq_result where isrest in (1,2)"), 0)
        self.assertGreater(self.one("select count(*) from kaoq_result where isrest=3"), 0)

    def test_whole_day_leave_reaches_the_results(self):
        # The demo enters a whole day of leave and its swipes leave that day out, so
        # all four clock times of the day are covered by the leave.
        whole_days = self.db.execute("select gzbhid, substr(cast(date8 as text),1,10) from KAOQ_QJCC "
                                     "where time8='08:00' and end_time8='17:00'").fetchall()
        self.assertTrue(whole_days)
        for emp, day in whole_days:
            self.assertEqual(self.one("select qinjia from kaoq_result where gzbhid=? and substr(cast(stime as text),1,10)=?",
                                      emp, day), 4, (emp, day))
        self.assertRegex(self.output, r"leave requests: \d+ ")

    def test_patrol_rows_per_checkpoint_and_day(self):
        users = [r[0] for r in self.db.execute("select gzbhid from XJ_USER")]
        self.assertTrue(users)
        checkpoints = self.one("select count(*) from XJ_LINELIST")
        for user in users:
            per_day = dict(self.db.execute("select substr(cast(begindate as text),1,10), count(*) from XJ_RESULT where gzbhid=? "
                                           "group by 1", (user,)).fetchall())
            self.assertEqual(len(per_day), 7, user)
            free = [d for d, n in per_day.items()
                    if self.one("select count(*) from XJ_RESULT where gzbhid=? and substr(cast(begindate as text),1,10)=? "
                                "and result=0", user, d)]
            self.assertEqual(len(free), 1, user)
            for day, n in per_day.items():
                self.assertEqual(n, 1 if day in free else checkpoints, (user, day))
        self.assertGreater(self.one("select count(*) from XJ_RESULT where result=1"), 0)
        self.assertGreater(self.one("select count(*) from MJ_RECORD_SKSJ where xjdeal=1"), 0)


if __name__ == "__main__":
    if SERVER == "":
        print("skipped: no PostgreSQL server (ZENTU_TEST_POSTGRES)")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
