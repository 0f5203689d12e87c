#!/usr/bin/env python3
"""Checks the reference pages against the library as built.

- Every creatable class (the class_ids.h files server/class_ids.h gathers) has a page docs/classes/<ProgID>.md,
  and docs/README.md links it.
- Every row of a page's member table names a member found at the dispatch
  identifier given, of the kind and access given, taking the number of arguments
  given, with the argument and result types given; the class has no member beyond
  the table.
- The Python example of every page runs and exits with status 0, in a folder that
  holds the sample database zentu.db (zentu-db init zentu.db --sample 30 --punches).
- Every SQL statement shown in troubleshooting.md runs on that database.

Runs under examples/run_example.sh udp+serial with ZENTU_SIMULATOR_UDP=127.0.0.1:4000,
the controller the examples address.
"""
import ctypes
import os
import re
import subprocess
import sys
import unittest

import zentu

DOCS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(DOCS)
CLASSES = os.path.join(DOCS, "classes")

ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`(\w+)`\s*\|\s*([^|]+?)\s*\|\s*([^|]*?)\s*\|")
# Documented kind -> (member kind, readable, writable) as the runtime describes them.
KINDS = {
    "method": (2, None, None),
    "property, read/write": (1, 1, 1),
    "property, read-only": (1, 1, 0),
    "property, write-only": (1, 0, 1),
}


def prog_ids():
    # Each module declares its classes in its own class_ids.h; server/class_ids.h
    # gathers those files, and the classes are read from the files it includes.
    with open(os.path.join(ROOT, "server", "class_ids.h"), encoding="utf-8") as f:
        headers = re.findall(r'#include "([^"]+/class_ids\.h)"', f.read())
    found = []
    for header in headers:
        with open(os.path.join(ROOT, header), encoding="utf-8") as f:
            found += re.findall(r'ClassIdentity \w+\{"([^"]+)"', f.read())
    return found


def read_page(prog_id):
    with open(os.path.join(CLASSES, prog_id + ".md"), encoding="utf-8") as f:
        return f.read()


def member_rows(page):
    """(dispid, name, kind, signature) of every row of the page's member table."""
    rows = []
    for line in page.splitlines():
        m = ROW.match(line)
        if m:
            rows.append((int(m.group(1)), m.group(2), m.group(3), m.group(4)))
    return rows


def argument_count(signature):
    arguments = signature.split("→")[0].strip()
    return 0 if arguments in ("", "none") else arguments.count(",") + 1


def documented_types(kind, signature):
    """(argument types, type) as a page writes them: "long coding, short fileType → none"."""
    if kind == 1:
        return ([], signature.strip())
    arguments, _, result = signature.partition("→")
    names = [part.split()[0] for part in arguments.split(",") if part.strip() and part.strip() != "none"]
    return (names, result.strip())


def table_types(obj, dispid):
    """(argument types, type) of a member as its class's table declares them."""
    member = next(m for m in zentu._read_members(obj._object) if m.dispid == dispid)
    return ([str(t) for t in member.arguments], str(member.type))


def python_examples(page):
    return re.findall(r"```python\n(.*?)```", page, re.S)


def describe(obj, dispid):
    """(kind, readable, writable, argument count) of a member, None when there is none."""
    out = [ctypes.c_int32() for _ in range(4)]
    hr = zentu._lib.zentu_describe_member(obj._object, dispid, *(ctypes.byref(v) for v in out))
    return None if hr < 0 else tuple(v.value for v in out)


def find(obj, name):
    dispid = ctypes.c_int32()
    hr = zentu._lib.zentu_find_member(obj._object, name.encode(), ctypes.byref(dispid))
    return None if hr < 0 else dispid.value


class ReferencePages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prog_ids = prog_ids()
        cls.work = os.environ.get("ZENTU_EXAMPLE_DIR") or os.getcwd()
        database = os.path.join(cls.work, "zentu.db")
        if os.path.exists(database):
            os.remove(database)
        tool = os.environ.get("ZENTU_DB") or os.path.join(ROOT, "build", "bin", "zentu-db")
        subprocess.run([tool, "init", database, "--sample", "30", "--punches"], check=True,
                       stdout=subprocess.DEVNULL)
        cls.tool, cls.database = tool, database

    def test_every_class_has_a_page_linked_from_the_index(self):
        self.assertEqual(len(self.prog_ids), 15, "the classes gathered by server/class_ids.h were not read")
        with open(os.path.join(DOCS, "README.md"), encoding="utf-8") as f:
            index = f.read()
        for prog_id in self.prog_ids:
            with self.subTest(prog_id):
                self.assertTrue(os.path.exists(os.path.join(CLASSES, prog_id + ".md")), "no page")
                self.assertIn(f"(classes/{prog_id}.md)", index, "not linked from docs/README.md")
                self.assertTrue(read_page(prog_id).startswith(f"# {prog_id}\n"), "the title is not the ProgID")

    def test_member_tables_match_the_classes(self):
        for prog_id in self.prog_ids:
            with self.subTest(prog_id):
                rows = member_rows(read_page(prog_id))
                self.assertTrue(rows, "no member table")
                obj = zentu.CreateObject(prog_id)
                for position, (dispid, name, kind, signature) in enumerate(rows, start=1):
                    self.assertEqual(dispid, position, f"{name}: rows out of order")
                    self.assertEqual(find(obj, name), dispid, f"{name}: no member at dispatch id {dispid}")
                    self.assertIn(kind, KINDS, f"{name}: unknown kind {kind!r}")
                    member_kind, readable, writable = KINDS[kind]
                    got = describe(obj, dispid)
                    self.assertEqual(got[0], member_kind, f"{name}: documented as {kind}")
                    if member_kind == 1:
                        self.assertEqual(got[1:3], (readable, writable), f"{name}: documented as {kind}")
                    else:
                        self.assertEqual(got[3], argument_count(signature), f"{name}: argument count")
                    self.assertEqual(documented_types(member_kind, signature), table_types(obj, dispid),
                                     f"{name}: types")
                self.assertIsNone(describe(obj, len(rows) + 1), "the class has members the page does not list")

    def test_python_examples_run(self):
        for prog_id in self.prog_ids:
            with self.subTest(prog_id):
                examples = python_examples(read_page(prog_id))
                self.assertEqual(len(examples), 1, "expected one Python example")
                done = subprocess.run([sys.executable, "-c", examples[0]], cwd=self.work, capture_output=True,
                                      text=True, timeout=120)
                self.assertEqual(done.returncode, 0, f"the example failed:\n{done.stdout}\n{done.stderr}")

    def test_troubleshooting_queries_run(self):
        with open(os.path.join(DOCS, "troubleshooting.md"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(DOCS, "README.md"), encoding="utf-8") as f:
            self.assertIn("(troubleshooting.md)", f.read(), "not linked from docs/README.md")
        statements = []
        for block in re.findall(r"```sql\n(.*?)```", page, re.S):
            for chunk in block.split("\n\n"):
                lines = [line for line in chunk.splitlines() if not line.lstrip().startswith("--")]
                if any(line.strip() for line in lines):
                    statements.append(" ".join(lines))
        self.assertGreaterEqual(len(statements), 4, "the SQL examples were not found")
        for statement in statements:
            with self.subTest(statement[:60]):
                done = subprocess.run([self.tool, "sql", self.database, statement], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
