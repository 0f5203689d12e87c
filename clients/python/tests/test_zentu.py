"""The Python client through the runtime, against the test server library and,
when built, the product library."""

import os
import subprocess
import unittest

import zentu

REGSVR = os.environ["ZENTU_REGSVR"]
TESTSERVER = os.environ["ZENTU_TESTSERVER"]
LIBRARY = os.environ.get("ZENTU_LIBRARY", "")


def setUpModule():
    registry = os.environ["ZENTU_REGISTRY"]
    if os.path.exists(registry):
        os.remove(registry)
    for lib in (TESTSERVER, LIBRARY):
        if lib:
            subprocess.run([REGSVR, lib], check=True, stdout=subprocess.DEVNULL)


def tearDownModule():
    for lib in (TESTSERVER, LIBRARY):
        if lib:
            subprocess.run([REGSVR, "-u", lib], check=True, stdout=subprocess.DEVNULL)


class ClientTest(unittest.TestCase):
    def setUp(self):
        self.o = zentu.CreateObject("Zentu.Test.Sample")

    def test_properties_as_attributes(self):
        o = self.o
        o.Name = "正常 name"
        self.assertEqual(o.name, "正常 name")
        o.Count = "12"
        self.assertEqual(o.Count, 12)
        o.Flag = True
        self.assertIs(o.Flag, True)
        o.Ratio = 1
        self.assertEqual(o.Ratio, 1.0)
        self.assertIsInstance(o.Ratio, float)

    def test_methods_refs_lists_and_objects(self):
        o = self.o
        self.assertEqual(o.Add(2, "40"), 42)
        out = zentu.Ref()
        self.assertIs(o.Fill(4294967, out), True)
        self.assertEqual(out.value, 4294967)
        self.assertEqual(o.Join([1, "b", 2.5, True]), "1,b,2.5,-1")
        self.assertEqual(o.Echo(["x", [1, None]]), ["x", [1, None]])
        self.assertEqual(o.Echo(4294967295), 4294967295)
        child = o.Child()
        child.Value = 3
        self.assertEqual(o.Child().Value, 3)
        self.assertEqual(o.Child(), child)
        self.assertIs(o.Accept(child), True)
        self.assertIs(o.Accept(o), False)
        self.assertIsNone(o.Nothing())

    def test_failures_raise_with_result_code(self):
        o = self.o
        cases = [
            (lambda: setattr(o, "State", 1), 0x800A017F),
            (lambda: o.Secret, 0x800A018A),
            (lambda: o.Add(1), 0x8002000E),
            (lambda: o.Add("x", 1), 0x80020005),
            (lambda: o.Add(70000, 1), 0x8002000A),
            (lambda: zentu.CreateObject("Zentu.No.Such"), 0x80040154),
        ]
        for call, code in cases:
            with self.assertRaises(zentu.AutomationError) as raised:
                call()
            self.assertEqual(raised.exception.hresult, code)
        self.assertEqual(o.State, 7)
        with self.assertRaises(AttributeError):
            o.NoSuchMember

    @unittest.skipUnless(LIBRARY, "product library not built")
    def test_product_date_time(self):
        dt = zentu.CreateObject("Zentu.DateTime")
        dt.Year = 2026
        self.assertEqual(dt.Year, 26)
        patrol = zentu.CreateObject("Zentu.Patrol")
        with self.assertRaises(zentu.AutomationError) as raised:
            patrol.CurrentState = 5
        self.assertEqual(raised.exception.hresult, 0x800A017F)


if __name__ == "__main__":
    unittest.main()
