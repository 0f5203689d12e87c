"""A controller conversation through the Python module: the UDP device object of
libzentu.so against zentu-simulator on 127.0.0.1."""

import os
import subprocess
import unittest

import zentu

REGSVR = os.environ["ZENTU_REGSVR"]
LIBRARY = os.environ.get("ZENTU_LIBRARY", "")
SIMULATOR = os.environ.get("ZENTU_SIMULATOR", "")
ADDRESS = 7


@unittest.skipUnless(LIBRARY and SIMULATOR, "needs libzentu.so and zentu-simulator")
class ControllerConversation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([REGSVR, LIBRARY], check=True, stdout=subprocess.DEVNULL)
        cls.sim = subprocess.Popen([SIMULATOR, "--udp", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
        line = cls.sim.stdout.readline()
        assert line.startswith("udp: "), line
        cls.port = int(line.rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.sim.terminate()
        cls.sim.wait(timeout=10)
        cls.sim.stdout.close()

    def setUp(self):
        self.dev = zentu.CreateObject("Zentu.AccessControl.Udp")
        self.assertIs(self.dev.Connect("127.0.0.1", self.port, "127.0.0.1", 0), True)

    def tearDown(self):
        self.dev.Close()

    def test_clock_card_holders_and_counters(self):
        dev = self.dev
        now = zentu.CreateObject("Zentu.DateTimeWeek")
        now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second = 2026, 3, 5, 8, 7, 9
        self.assertIs(dev.UpdateTime(ADDRESS, now), True)
        clock = dev.ReadTime(ADDRESS)
        self.assertEqual((clock.Year, clock.Month, clock.Day, clock.Hour, clock.Week), (26, 3, 5, 8, 5))

        card = zentu.CreateObject("Zentu.AccessControl.Employee")
        card.CardNo, card.Password, card.TimeScaleNo, card.PermissionNo = 4294967295, 1234, 258, 2
        self.assertIs(dev.AddRecord(ADDRESS, 1, card), True)
        card.CardNo = 12345
        self.assertIs(dev.AddRecord(ADDRESS, 1, card), True)
        self.assertIs(dev.AddRecord(ADDRESS, 2, card), False)  # a card holder is no door
        first = dev.ReadData(ADDRESS, 1, 0)  # the controller keeps its cards in number order
        self.assertEqual((first.CardNo, first.Password, first.TimeScaleNo, first.PermissionNo), (12345, 1234, 258, 2))
        self.assertEqual(dev.ReadData(ADDRESS, 1, 1).CardNo, 4294967295)

        self.assertIs(dev.WriteAddDel(ADDRESS, 1, 9, 4), True)
        add, dele = zentu.Ref(), zentu.Ref()
        self.assertIs(dev.ReadAddDel(ADDRESS, 1, add, dele), True)
        self.assertEqual((add.value, dele.value), (9, 4))

        self.assertIs(dev.DeleteRecord(ADDRESS, 1, ["12345"]), True)
        self.assertEqual(dev.ReadData(ADDRESS, 1, 0).CardNo, 4294967295)
        self.assertIs(dev.DeleteRecord(ADDRESS, 1, []), False)  # nothing to send
        self.assertEqual(dev.ReadRecordCount(ADDRESS, 7), 0)
        self.assertEqual(dev.ReadRecord(ADDRESS, 4, 0), "")

    def test_failures_are_results_not_exceptions(self):
        other = zentu.CreateObject("Zentu.AccessControl.Udp")
        self.assertEqual(other.ReadVersion(ADDRESS), -1)  # never connected
        self.assertIsNone(other.ReadParam(ADDRESS))
        with self.assertRaises(zentu.AutomationError) as raised:
            self.dev.OpenDoor(ADDRESS)  # one argument short
        self.assertEqual(raised.exception.hresult, 0x8002000E)


if __name__ == "__main__":
    unittest.main()
