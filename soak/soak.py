#!/usr/bin/env python3
"""Soak test: collection and downloads under a mixed fault plan of the simulated
controllers, and engine runs whose client process is killed at random moments.

  collection   records on a UDP and a serial controller, collected with ReadRecord
               under drops, corrupted, late and repeated replies, rerun until the
               controllers hold no unread record; client processes are killed
               (SIGKILL) at seeded moments on the way. Every record must be stored
               exactly once.
  download     card holders and the other files sent with RedownAll and UpdateAll
               under the same faults, rerun until they end with 1000; the
               controller's files must equal those of a download without faults,
               and the database's copy of the counters the controller's.
  attendance   attendance runs (fixed hours and shifts) killed at seeded moments,
               then run to their end; the punch and result tables must equal those
               of a run without kills.
  patrol       the same for patrol runs.

After every part the database passes PRAGMA integrity_check. The figures
(records, faults injected, lost, duplicated, kills that landed) are the last
lines printed.
Everything runs in a private network namespace when the system allows one
(loopback only); the controllers' UDP ports are the fixed ones of the jobs.
"""
import argparse
import collections
import ctypes
import datetime as dt
import fcntl
import json
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

UDP_CODING, SERIAL_CODING = 10001, 10002  # the sample's UDP and serial controllers
UDP_PORT = 4000                           # where a UDP job looks for its controller
FIRST_DAY, DAYS = "2026-11-02", 7

# About one reply in ten goes wrong: 1/47 dropped, 1/31 with a bad checksum,
# 1/29 preceded by the previous reply again, 1/53 later than the host waits.
FAULTS = ["--drop-every", "47", "--corrupt-every", "31", "--stale-every", "29",
          "--delay-every", "53", "--delay-ms", "2100"]


class SoakError(Exception):
    pass


def log(text):
    print(f"soak: {text}", flush=True)


# ---------------------------------------------------------------- environment

def private_network():
    """Moves this process into a network namespace of its own with loopback up."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet, clone_newuser = 0x40000000, 0x10000000
    if libc.unshare(clone_newnet) != 0:
        uid, gid = os.getuid(), os.getgid()
        if libc.unshare(clone_newuser | clone_newnet) != 0:
            return False
        with open("/proc/self/setgroups", "w") as f:
            f.write("deny")
        with open("/proc/self/uid_map", "w") as f:
            f.write(f"0 {uid} 1")
        with open("/proc/self/gid_map", "w") as f:
            f.write(f"0 {gid} 1")
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14s", b"lo", 0, b"")
        flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH14s", b"lo", flags | iff_up, b""))
    return True


def die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Simulator:
    """One zentu-simulator process with its state file."""

    def __init__(self, program, state, args, env):
        self.program, self.state, self.args, self.env = program, state, args, env
        self.proc = None
        self.faults = None  # the "faults:" line printed at its end

    def start(self):
        self.proc = subprocess.Popen([self.program, "--state", self.state] + self.args, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     preexec_fn=die_with_parent)
        ready = "link:" if "--link-com" in self.args else "udp:"
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            if line.startswith(ready):
                return self
        self.stop()
        raise SoakError(f"simulator {self.args} did not start")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                out, _ = self.proc.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                out, _ = self.proc.communicate()
            for line in out.splitlines():
                if line.startswith("faults:"):
                    self.faults = line
        self.proc = None

    def load(self):
        with open(self.state, encoding="utf-8") as f:
            return json.load(f)

    def unread(self):
        state = self.load()
        return len(state.get("records", [])) - state.get("read_pointer", 0)


def fault_figures(line):
    """'faults: 600 replies, 12 dropped, ...' as a dict of numbers."""
    figures = {}
    for part in (line or "").split(":", 1)[-1].split(","):
        words = part.split()
        if len(words) == 2 and words[0].isdigit():
            figures[words[1]] = int(words[0])
    return figures


class Soak:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.abspath(args.workdir)
        self.rng = random.Random(args.seed)
        self.figures = collections.Counter()
        self.failures = []
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(os.path.join(self.work, "serial"))
        self.env = dict(os.environ)
        self.env.update({
            "ZENTU_REGISTRY": os.path.join(self.work, "registry"),
            "ZENTU_RUNTIME": os.path.join(self.build, "lib", "libzentu-runtime.so"),
            "ZENTU_SERIAL_DIR": os.path.join(self.work, "serial"),
            "PYTHONPATH": os.path.join(ROOT, "clients", "python"),
        })
        self.run_tool([self.bin("zentu-regsvr"), os.path.join(self.build, "lib", "libzentu.so")])

    def bin(self, name):
        return os.path.join(self.build, "bin", name)

    def run_tool(self, argv):
        proc = subprocess.run(argv, env=self.env, capture_output=True, text=True)
        if proc.returncode != 0:
            raise SoakError(f"{' '.join(argv)}: {(proc.stderr or proc.stdout).strip()}")
        return proc.stdout

    def check(self, ok, text):
        if not ok:
            self.failures.append(text)
            log(f"FAILED: {text}")

    def new_database(self, name, employees, punches=False):
        path = os.path.join(self.work, name)
        argv = [self.bin("zentu-db"), "init", path, "--sample", str(employees), "--first-day", FIRST_DAY,
                "--days", str(DAYS)]
        if punches:
            argv.append("--punches")
        self.run_tool(argv)
        return path

    def integrity(self, path):
        with sqlite3.connect(path) as db:
            result = db.execute("pragma integrity_check").fetchall()
        self.check(result == [("ok",)], f"{os.path.basename(path)}: integrity_check says {result}")

    def simulator(self, name, udp, faults, records=None):
        state = os.path.join(self.work, f"{name}.json")
        if records is not None:
            with open(state, "w", encoding="utf-8") as f:
                json.dump({"records": records}, f)
        args = ["--udp", f"127.0.0.1:{UDP_PORT}"] if udp else ["--serial", "--link-com", "1"]
        return Simulator(self.bin("zentu-simulator"), state, args + (self.args.faults if faults else []),
                         self.env).start()

    def count_faults(self, sim):
        figures = fault_figures(sim.faults)
        self.figures["faults injected"] += sum(v for k, v in figures.items() if k != "replies")
        self.figures["replies"] += figures.get("replies", 0)

    # ------------------------------------------------------------ client runs

    def client(self, kind, database, *extra):
        """Starts a client process for one job or run; it prints 'started' once the call returned."""
        argv = [sys.executable, os.path.abspath(__file__), "--client", kind,
                f"Provider=SQLite;Data Source={database}", *map(str, extra)]
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                preexec_fn=die_with_parent)
        line = proc.stdout.readline()
        if not line.startswith("started"):
            proc.kill()
            rest = proc.communicate()[0]
            raise SoakError(f"client {kind} did not start: {line}{rest}".strip())
        return proc

    def finish(self, proc, timeout):
        try:
            out = proc.communicate(timeout=timeout)[0]
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise SoakError(f"a client run took longer than {timeout} s")
        return proc.returncode, out.strip()

    def killed_run(self, kind, database, latest, *extra):
        """Starts a client run and kills it at a seeded moment up to `latest` seconds
        after its call returned; whether the kill landed before the run ended."""
        proc = self.client(kind, database, *extra)
        time.sleep(self.rng.uniform(0.0, latest))
        landed = proc.poll() is None
        if landed:
            proc.kill()
            self.figures["kills"] += 1
        proc.communicate()
        return landed

    # --------------------------------------------------------------- parts

    def collection(self):
        # A lost serial reply costs the port's 10 s timeout, a UDP one 2 s: the
        # serial controller holds a quarter of the records.
        counts = {True: self.args.records - self.args.records // 4, False: self.args.records // 4}
        database = self.new_database("collection.db", 40)
        with sqlite3.connect(database) as db:
            cards = [row[0] for row in db.execute("select kh from SYS_EMPLOYEE where kh is not null order by id")]
        expected = collections.Counter()
        sims = {}
        start = dt.datetime(2026, 11, 2, 7, 0, 0)
        for udp, coding in ((True, UDP_CODING), (False, SERIAL_CODING)):
            records = []
            for i in range(counts[udp]):
                when = start + dt.timedelta(minutes=3 * i, seconds=7 if udp else 11)
                card, door = int(cards[i % len(cards)]), 1 + i % 2
                records.append({"card": card, "time": when.strftime("%Y-%m-%d %H:%M:%S"), "door": door,
                                "status": 0})
                expected[(str(card), when.strftime("%Y-%m-%d %H:%M:%S"), door, coding)] += 1
            sims[udp] = self.simulator("collect-udp" if udp else "collect-serial", udp, True, records)
        self.figures["records"] += sum(counts.values())

        progids = {True: "Zentu.AccessControl.UdpDb", False: "Zentu.AccessControl.ComDb"}
        codings = {True: UDP_CODING, False: SERIAL_CODING}
        # A kill counts once it lands; a run that ends before its moment passes
        # the kill on to a later run, up to three tries per kill.
        kills_left = {True: self.args.kills, False: self.args.kills}
        tries_left = {True: 3 * self.args.kills, False: 3 * self.args.kills}
        landed = collections.Counter()
        runs = collections.Counter()
        running = {}
        deadline = time.monotonic() + self.args.time_limit
        # Both links at once, each rerun until its controller holds nothing unread;
        # the first runs of each are killed at seeded moments.
        while True:
            for udp in (True, False):
                proc = running.get(udp)
                if proc is not None and proc.poll() is None:
                    continue
                if proc is not None:
                    proc.communicate()
                    running[udp] = None
                if sims[udp].unread() == 0 and runs[udp] > 0 and (kills_left[udp] == 0 or tries_left[udp] == 0):
                    continue
                runs[udp] += 1
                running[udp] = self.client("collect", database, progids[udp], codings[udp])
                if kills_left[udp] > 0 and tries_left[udp] > 0:
                    tries_left[udp] -= 1
                    # Within the usual length of a run on the link: most runs
                    # end at their first fault (a lost serial reply costs 10 s).
                    latest = 1.5 if udp else 3.0
                    running[udp].kill_at = time.monotonic() + self.rng.uniform(0.2, latest)
            now = time.monotonic()
            for udp, proc in running.items():
                if proc is not None and getattr(proc, "kill_at", None) and now >= proc.kill_at and proc.poll() is None:
                    proc.kill()
                    self.figures["kills"] += 1
                    landed[udp] += 1
                    kills_left[udp] -= 1
                    proc.kill_at = None
            if all(running.get(u) is None for u in (True, False)):
                break
            if now > deadline:
                for proc in running.values():
                    if proc is not None:
                        proc.kill()
                raise SoakError(f"collection did not finish within {self.args.time_limit} s")
            time.sleep(0.05)

        for udp in (True, False):
            sims[udp].stop()
            self.count_faults(sims[udp])
        with sqlite3.connect(database) as db:
            stored = collections.Counter(
                (str(card), when, door, coding) for card, when, door, coding in
                db.execute("select card, date_time, mjjjh, coding from MJ_RECORD_SKSJ"))
        lost = sum(1 for key in expected if stored[key] == 0)
        duplicated = sum(stored[key] - 1 for key in expected if stored[key] > 1)
        strays = sum(n for key, n in stored.items() if key not in expected)
        self.figures["lost"] += lost
        self.figures["duplicated"] += duplicated + strays
        log(f"collection: {sum(counts.values())} records in {runs[True]} UDP and {runs[False]} serial runs, "
            f"{landed[True]} and {landed[False]} of them killed; "
            f"{lost} lost, {duplicated} duplicated, {strays} rows that match no record")
        self.check(lost == 0 and duplicated == 0 and strays == 0, "collection lost or doubled records")
        self.integrity(database)

    def download(self):
        database = self.new_database("download.db", self.args.holders)
        reference = os.path.join(self.work, "download-reference.db")
        shutil.copy(database, reference)
        results = {}
        for label, path, faults in (("reference", reference, False), ("faulted", database, True)):
            sim = self.simulator(f"download-{label}", True, faults)
            # RedownAll clears the files first, so under faults it is run once and
            # the incremental UpdateAll, which goes on from the counters, until it
            # ends with 1000.
            code, out = self.finish(self.client("sync", path, "Zentu.AccessControl.UdpDb", UDP_CODING, "RedownAll"),
                                    600)
            if code != 0 and not faults:
                raise SoakError(f"RedownAll without faults failed: {out}")
            # Each run gets about twenty card holders further under the fault
            # plan before a fault ends it; the bound leaves room for bad luck.
            most_runs = 80 + self.args.holders // 10
            runs = 1
            while True:
                runs += 1
                if runs > most_runs:
                    raise SoakError(f"{label} download did not end with 1000 in {most_runs} runs")
                code, out = self.finish(self.client("sync", path, "Zentu.AccessControl.UdpDb", UDP_CODING,
                                                    "UpdateAll"), 600)
                if code == 0:
                    break
            sim.stop()
            if faults:
                self.count_faults(sim)
            state = sim.load()
            with sqlite3.connect(path) as db:
                row = db.execute("select add1,add2,add3,add4,add5,add6,dele1,dele2,dele3,dele4,dele5,dele6 "
                                 "from MJ_HARDWARE_MJKZQCS where coding=?", (UDP_CODING,)).fetchone()
            counters = state.get("counters", {})
            controller = [counters.get(str(t), [0, 0])[0] for t in range(1, 7)] + \
                         [counters.get(str(t), [0, 0])[1] for t in range(1, 7)]
            self.check([int(v or 0) for v in row] == controller,
                       f"{label} download: database counters {list(row)} differ from the controller's {controller}")
            results[label] = state.get("files", {})
            log(f"download ({label}): {len(results[label].get('1', []))} card holders in {runs} runs")
            self.integrity(path)
        self.figures["card holders"] += len(results["faulted"].get("1", []))
        self.check(results["faulted"] == results["reference"],
                   "the controller's files after the faulted download differ from a download without faults")
        self.check(len(results["reference"].get("1", [])) >= self.args.holders // 2,
                   "the reference download sent fewer card holders than the sample holds")

    def killed_engine(self, kind, tables):
        """Runs `kind` to its end on one copy of a database and, after seeded kills, on another."""
        database = self.new_database(f"{kind}.db", self.args.employees, punches=True)
        reference = os.path.join(self.work, f"{kind}-reference.db")
        shutil.copy(database, reference)
        # The length of a run from the moment its client has started it, which
        # is where the kill moments are drawn from.
        proc = self.client(kind, reference)
        started = time.monotonic()
        code, out = self.finish(proc, 600)
        if code != 0:
            raise SoakError(f"{kind} run without kills failed: {out}")
        took = time.monotonic() - started
        landed = 0
        for _ in range(self.args.kills):
            landed += self.killed_run(kind, database, max(0.1, 0.9 * took))
            self.integrity(database)
        code, out = self.finish(self.client(kind, database), 600)
        self.check(code == 0, f"{kind} rerun after kills failed: {out}")
        self.integrity(database)
        for table in tables:
            want, got = table_rows(reference, table), table_rows(database, table)
            missing, extra = sum((want - got).values()), sum((got - want).values())
            self.check(missing == 0 and extra == 0,
                       f"{kind}: {table} after kills and a rerun differs from a run without kills "
                       f"({missing} rows missing, {extra} rows more)")
        log(f"{kind}: {self.args.employees} employees, run without kills {took:.1f} s; {landed} of "
            f"{self.args.kills} runs killed before their end, then a rerun; compared {', '.join(tables)}")
        self.check(landed >= self.args.kills // 2,
                   f"{kind}: only {landed} of {self.args.kills} kills landed while the run went on")

    def report(self):
        keys = ["records", "card holders", "replies", "faults injected", "lost", "duplicated", "kills"]
        print("soak figures:")
        for key in keys:
            print(f"  {key}: {self.figures[key]}")
        verdict = "FAILED: " + "; ".join(self.failures) if self.failures else "passed"
        print(f"soak: {verdict}")


def run_time_stamp(value):
    """A date-time outside the sample's period is the moment a run wrote it (a
    missed checkpoint's time is the time of the run), which no two runs share."""
    if not isinstance(value, str) or not re.match(r"\d{4}-\d\d-\d\d", value):
        return value
    last = (dt.date.fromisoformat(FIRST_DAY) + dt.timedelta(days=DAYS)).isoformat()
    return value if FIRST_DAY <= value[:10] <= last else "<time of the run>"


def table_rows(path, table):
    """The rows of a table as a multiset, without the row id."""
    with sqlite3.connect(path) as db:
        cursor = db.execute(f"select * from {table}")
        names = [d[0].lower() for d in cursor.description]
        keep = [i for i, name in enumerate(names) if name != "id"]
        return collections.Counter(tuple(run_time_stamp(row[i]) for i in keep) for row in cursor)


# ------------------------------------------------------------------ clients

def wait_for(read_state, done, timeout=900):
    deadline = time.monotonic() + timeout
    while True:
        state = read_state()
        if done(state):
            return state
        if time.monotonic() > deadline:
            raise SystemExit(f"no end after {timeout} s (state {state})")
        time.sleep(0.05)


def client_main(kind, connection, extra):
    """One client process: starts one job or run, waits for its end; exit 0 on success."""
    import zentu
    last = (dt.date.fromisoformat(FIRST_DAY) + dt.timedelta(days=DAYS - 1)).isoformat()
    if kind in ("collect", "sync"):
        progid, coding = extra[0], int(extra[1])
        obj = zentu.CreateObject(progid)
        obj.ConnectionString = connection
        if kind == "collect":
            obj.ReadRecord(coding, 65535)
        else:
            getattr(obj, extra[2])(coding)
        print("started", flush=True)
        state = wait_for(lambda: obj.CurrentState, lambda s: s == 1000 or s < 0)
        print(f"state {state}", flush=True)
        return 0 if state == 1000 else 1
    if kind == "attendance":
        att = zentu.CreateObject("Zentu.Attendance")
        att.ConnectionString = connection
        print("started", flush=True)
        for start in (lambda: att.NormalTreatment("", "", 1, FIRST_DAY, last, 1),
                      lambda: att.NormalTreatment("", "", 3, FIRST_DAY, last, 1),
                      lambda: att.ReverseTreatment("", "", 2, FIRST_DAY, last)):
            start()
            state = wait_for(lambda: att.State, lambda s: s == 1000 or s < 0)
            if state != 1000:
                print(f"state {state}", flush=True)
                return 1
        return 0
    if kind == "patrol":
        patrol = zentu.CreateObject("Zentu.Patrol")
        patrol.ConnectionString = connection
        patrol.Treatment(0, 0, FIRST_DAY, last)
        print("started", flush=True)
        wait_for(lambda: patrol.CurrentState, lambda s: s == -1)
        return 0
    raise SystemExit(f"unknown client {kind}")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--client":
        return client_main(sys.argv[2], sys.argv[3], sys.argv[4:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build directory")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "out", "soak"))
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies records, card holders, employees and kills (longer soaks)")
    parser.add_argument("--kills", type=int, help="kills per link and per engine (default 12 times the scale)")
    parser.add_argument("--seed", type=int, default=14, help="seed of the kill moments")
    parser.add_argument("--parts", default="collection,download,attendance,patrol",
                        help="comma-separated parts to run")
    parser.add_argument("--time-limit", type=int, help="seconds a collection may take (default 900 times the scale)")
    parser.add_argument("--faults", default=" ".join(FAULTS), help="the simulator's fault options")
    args = parser.parse_args()
    args.faults = args.faults.split()
    args.records = int(2400 * args.scale)
    args.holders = int(3000 * args.scale)
    # Enough for attendance and patrol runs of about a second, so the kills
    # fall while they write.
    args.employees = max(12, int(1500 * args.scale))
    if args.time_limit is None:
        args.time_limit = int(900 * max(1.0, args.scale))
    if args.kills is None:
        args.kills = max(1, int(12 * args.scale))
    parts = [p.strip() for p in args.parts.split(",") if p.strip()]
    unknown = set(parts) - {"collection", "download", "attendance", "patrol"}
    if unknown:
        parser.error(f"unknown parts: {', '.join(sorted(unknown))}")

    if private_network():
        log("in a private network namespace (loopback only)")
    else:
        log("no private network namespace allowed; using the host's loopback")
    started = time.monotonic()
    soak = Soak(args)
    try:
        for part in parts:
            t = time.monotonic()
            if part == "collection":
                soak.collection()
            elif part == "download":
                soak.download()
            elif part == "attendance":
                soak.killed_engine("attendance", ["KAOQ_SKSJ", "KAOQ_DATA", "kaoq_result"])
            elif part == "patrol":
                soak.killed_engine("patrol", ["MJ_RECORD_SKSJ", "XJ_RESULT"])
            log(f"{part}: {time.monotonic() - t:.0f} s")
    except SoakError as e:
        soak.failures.append(str(e))
        log(f"FAILED: {e}")
    log(f"total {time.monotonic() - started:.0f} s")
    soak.report()
    return 1 if soak.failures else 0


if __name__ == "__main__":
    sys.exit(main())
