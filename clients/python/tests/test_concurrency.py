"""Several Python threads in the runtime at once. ctypes lets go of the
interpreter lock for every call, so these calls really overlap inside the
library: object creation and release, property traffic on each thread's own
objects, device conversations on separate links, and clients polling a
shared engine object while its worker runs."""

import os
import subprocess
import threading
import time
import unittest

import zentu

REGSVR = os.environ["ZENTU_REGSVR"]
LIBRARY = os.environ.get("ZENTU_LIBRARY", "")
SIMULATOR = os.environ.get("ZENTU_SIMULATOR", "")
THREADS = 4


def in_threads(work, count=THREADS):
    """Runs work(index) on `count` threads at once; re-raises the first failure."""
    failures = []
    start = threading.Barrier(count)

    def run(index):
        try:
            start.wait()
            work(index)
        except BaseException as e:  # noqa: BLE001 - reported on the main thread
            failures.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    if any(t.is_alive() for t in threads):
        raise AssertionError("a thread did not finish")
    if failures:
        raise failures[0]


@unittest.skipUnless(LIBRARY and SIMULATOR, "needs libzentu.so and zentu-simulator")
class SharedRuntime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([REGSVR, LIBRARY], check=True, stdout=subprocess.DEVNULL)

    def test_objects_made_and_released_on_many_threads(self):
        def work(index):
            for round_ in range(40):
                card = zentu.CreateObject("Zentu.AccessControl.Employee")
                card.CardNo = 1000 * index + round_
                card.Password = index
                door = zentu.CreateObject("Zentu.AccessControl.Door")
                door.DoorNo = index + 1
                door.Series = f"门{index}"
                self.assertEqual((card.CardNo, card.Password), (1000 * index + round_, index))
                self.assertEqual((door.DoorNo, door.Series), (index + 1, f"门{index}"))
                del card, door

        in_threads(work)

    def test_conversations_on_separate_links(self):
        sims = []
        try:
            for _ in range(THREADS):
                sim = subprocess.Popen([SIMULATOR, "--udp", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
                sims.append(sim)
                line = sim.stdout.readline()
                self.assertTrue(line.startswith("udp: "), line)
                sim.port = int(line.rsplit(":", 1)[1])

            def work(index):
                dev = zentu.CreateObject("Zentu.AccessControl.Udp")
                self.assertIs(dev.Connect("127.0.0.1", sims[index].port, "127.0.0.1", 0), True)
                for _ in range(10):
                    self.assertEqual(dev.ReadVersion(1), 258)
                    add, dele = zentu.Ref(), zentu.Ref()
                    self.assertIs(dev.ReadAddDel(1, 1, add, dele), True)
                dev.Close()

            in_threads(work)
        finally:
            for sim in sims:
                sim.terminate()
                sim.wait(timeout=10)
                sim.stdout.close()

    def test_engine_state_polled_from_many_threads(self):
        # The job fails at once (no such database); its worker writes the state
        # while every thread reads it.
        engine = zentu.CreateObject("Zentu.AccessControl.UdpDb")
        engine.ConnectionString = "Provider=SQLite;Data Source=/nonexistent/zentu-concurrency.db"
        for _ in range(5):
            engine.ReadRecord(10001, 10)
            seen = []

            def work(index):
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    state = engine.CurrentState
                    engine.CurrentTotal, engine.CurrentData, engine.CurrentMachine
                    if state < 0 or state == 1000:
                        seen.append(state)
                        return

            in_threads(work)
            self.assertEqual(seen, [-7] * THREADS)


if __name__ == "__main__":
    unittest.main()
