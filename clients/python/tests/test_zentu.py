"""The Python client through the runtime, against the test server library and,
when built, the product library."""

import ctypes.util
import inspect
import os
import pydoc
import subprocess
import sys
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

    def test_failures_raise_with_result_code_and_say_where(self):
        o = self.o
        cases = [
            (lambda: setattr(o, "State", 1), 0x800A017F, "State: read-only property"),
            (lambda: o.Secret, 0x800A018A, "Secret: write-only property"),
            (lambda: o.Add(1), 0x8002000E, "Add: takes 2 arguments, given 1"),
            (lambda: o.Add("x", 1), 0x80020005, "Add: argument 1: cannot convert 'x' to short"),
            (lambda: o.Add(1, "x"), 0x80020005, "Add: argument 2: cannot convert 'x' to long"),
            (lambda: o.Add(70000, 1), 0x8002000A, "Add: argument 1: cannot convert 70000 to short (out of range)"),
            (lambda: o.Add(1, [1, 2]), 0x80020005, "Add: argument 2: cannot convert an array to long"),
            (lambda: setattr(o, "Count", "many"), 0x80020005, "Count: value: cannot convert 'many' to short"),
            (lambda: o.Accept(5), 0x80020005, "Accept: argument 1: cannot convert 5 to object"),
            (lambda: zentu.CreateObject("Zentu.No.Such"), 0x80040154, "Zentu.No.Such: "),
        ]
        for call, code, description in cases:
            with self.subTest(description):
                with self.assertRaises(zentu.AutomationError) as raised:
                    call()
                self.assertEqual(raised.exception.hresult, code)
                self.assertTrue(raised.exception.description.startswith(description), raised.exception.description)
                self.assertIn("0x%08X" % code, str(raised.exception))
        self.assertEqual(o.State, 7)
        with self.assertRaises(AttributeError):
            o.NoSuchMember

    def test_values_python_cannot_pass_are_type_errors(self):
        cases = [
            (lambda: zentu.CreateObject(None), "CreateObject: the ProgID must be a string"),
            (lambda: zentu.CreateObject(b"Zentu.Test.Sample"), "CreateObject: the ProgID must be a string"),
            (lambda: self.o.Add({1}, 2), "Add: argument 1: cannot pass set"),
            (lambda: setattr(self.o, "Name", object()), "Name: value: cannot pass object"),
        ]
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(TypeError) as raised:
                    call()
                self.assertTrue(str(raised.exception).startswith(message), str(raised.exception))

    def test_members_are_listed_and_described(self):
        o = self.o
        members = ["Name", "Count", "Ratio", "Flag", "State", "Secret", "Add", "Fill", "Child", "Accept", "Nothing",
                   "Echo", "Join"]
        self.assertEqual(sorted(dir(o)), sorted(members))
        self.assertIn("Zentu.Test.Sample", repr(o))
        self.assertIn("Zentu.Test.Child", repr(o.Child()), "objects returned by a member know their class")
        self.assertEqual(o.Add.__doc__, "Add(short, long) -> long: method (dispatch id 7 of Zentu.Test.Sample)")
        self.assertEqual(str(inspect.signature(o.Fill)), "(arg1: long, arg2: VARIANT*, /) -> BOOL")
        self.assertEqual(type(o).State.__doc__, "State: property, read-only, short (dispatch id 5 of Zentu.Test.Sample)")
        self.assertEqual(type(o).Secret.__doc__,
                         "Secret: property, write-only, VARIANT (dispatch id 6 of Zentu.Test.Sample)")
        page = pydoc.render_doc(o, renderer=pydoc.plaintext)
        for text in ("Name: property, read/write, string", "Join(VARIANT) -> string: method", "Nothing() -> object"):
            self.assertIn(text, page)
        self.assertEqual(o.add(2, 3), 5, "names still match in any case")

    def test_reused_call_variants_carry_nothing_over(self):
        # Calls reuse their native variants: a value left by one call must not
        # reach the next, and no object may outlive its last proxy because of
        # them (the server library then unloads). In a process of its own, so
        # that no other test's objects are alive.
        script = """if True:
            import os, zentu
            o = zentu.CreateObject("Zentu.Test.Sample")
            assert o.Echo(7) == 7
            assert o.Echo(None) is None, "None after 7 in the same place"
            assert o.Add(1, 2) == 3 and o.Echo("x") == "x" and o.Echo(None) is None
            child = o.Child()
            assert o.Accept(child) is True and o.Echo(child) == child
            del o, child
            zentu.FreeUnusedLibraries()
            with open("/proc/self/maps") as maps:
                assert os.path.basename(os.environ["ZENTU_TESTSERVER"]) not in maps.read(), "an object outlived its proxy"
        """
        run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_version_is_the_project_version(self):
        self.assertEqual(zentu.__version__, os.environ["ZENTU_PROJECT_VERSION"])

    def test_import_without_a_runtime_names_where_it_looked(self):
        if ctypes.util.find_library("zentu-runtime"):
            self.skipTest("a runtime is installed on the system library path")
        env = {k: v for k, v in os.environ.items() if k not in ("ZENTU_RUNTIME", "LD_LIBRARY_PATH", "LD_PRELOAD")}
        cases = [
            ({}, ["RuntimeNotFoundError", "ZENTU_RUNTIME (not set)", "LD_LIBRARY_PATH (not set)",
                  "set ZENTU_RUNTIME to its path"]),
            ({"ZENTU_RUNTIME": "/no/such/libzentu-runtime.so"},
             ["RuntimeNotFoundError", "ZENTU_RUNTIME=/no/such/libzentu-runtime.so"]),
        ]
        for extra, texts in cases:
            with self.subTest(extra):
                done = subprocess.run([sys.executable, "-c", "import zentu"], env=dict(env, **extra),
                                      capture_output=True, text=True, timeout=60)
                self.assertNotEqual(done.returncode, 0)
                for text in texts:
                    self.assertIn(text, done.stderr)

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
