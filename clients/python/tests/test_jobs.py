"""zentu.RunJob: engine jobs run to their class's own end, against a sample database."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import zentu

REGSVR = os.environ["ZENTU_REGSVR"]
LIBRARY = os.environ.get("ZENTU_LIBRARY", "")
ZENTU_DB = os.environ.get("ZENTU_DB", "")
ENGINES = ["Zentu.AccessControl.UdpDb", "Zentu.AccessControl.ComDb", "Zentu.Attendance", "Zentu.Patrol"]


@unittest.skipUnless(LIBRARY and ZENTU_DB, "needs libzentu.so and zentu-db")
class RunJob(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([REGSVR, LIBRARY], check=True, stdout=subprocess.DEVNULL)
        cls.folder = tempfile.mkdtemp(prefix="zentu-jobs-")
        path = os.path.join(cls.folder, "zentu.db")
        subprocess.run([ZENTU_DB, "init", path, "--sample", "30", "--punches"], check=True)
        cls.connection = "Provider=SQLite;Data Source=" + path

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def engine(self, prog_id):
        engine = zentu.CreateObject(prog_id)
        engine.ConnectionString = self.connection
        return engine

    def test_an_empty_connection_string_refuses_at_once(self):
        for prog_id in ENGINES:
            with self.subTest(prog_id):
                engine = zentu.CreateObject(prog_id)
                method = {"Zentu.Attendance": "NormalTreatment", "Zentu.Patrol": "Treatment"}.get(prog_id, "UpdateAll")
                with self.assertRaises(zentu.JobError) as raised:
                    zentu.RunJob(engine, method, 10001, timeout=5)
                self.assertIn("ConnectionString is empty", str(raised.exception))
        with self.assertRaises(TypeError):
            zentu.RunJob(zentu.CreateObject("Zentu.DateTime"), "Year")

    def test_each_class_ends_by_its_own_rule(self):
        seen = []
        att = self.engine("Zentu.Attendance")
        self.assertEqual(zentu.RunJob(att, "NormalTreatment", "", "", 1, "2026-03-02", "2026-03-08", 1, timeout=60,
                                      progress=seen.append), 1000)
        self.assertEqual(seen[-1], zentu.JobProgress(1000, None, None))

        seen.clear()
        patrol = self.engine("Zentu.Patrol")
        self.assertEqual(zentu.RunJob(patrol, "Treatment", 0, 0, "2026-03-02", "2026-03-08", timeout=60,
                                      progress=seen.append), -1)
        self.assertEqual(seen[-1], zentu.JobProgress(-1, None, None))
        self.assertTrue(all(p.state >= 0 for p in seen[:-1]), seen)

        # A coding without a controller row: job 7 fails at once, with the counters at 1 of 1.
        seen.clear()
        sync = self.engine("Zentu.AccessControl.UdpDb")
        self.assertEqual(zentu.RunJob(sync, "ReadRecord", 99999, 10, timeout=60, progress=seen.append), -7)
        self.assertEqual(seen[-1], zentu.JobProgress(-7, 1, 1))

    def test_a_timeout_raises_and_a_running_class_refuses_a_second_job(self):
        att = self.engine("Zentu.Attendance")
        with self.assertRaises(zentu.JobTimeout) as raised:
            zentu.RunJob(att, "ReverseTreatment", "", "", 2, "2026-03-02", "2026-03-08", timeout=0)
        self.assertEqual(raised.exception.state, 2, "the shift run was still working")
        with self.assertRaises(zentu.JobError) as refused:
            zentu.RunJob(self.engine("Zentu.Attendance"), "NormalTreatment", "", "", 1, "2026-03-02", "2026-03-08", 1)
        self.assertIn("still running", str(refused.exception))
        deadline = time.monotonic() + 60
        while att.State == 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(att.State, 1000)


if __name__ == "__main__":
    unittest.main()
