#!/usr/bin/env python3
"""A typical day (here: a month) of a Zentu installation, end to end.

Creates a sample management database, starts two simulated controllers (one on UDP
on 127.0.0.1, one on a pseudo-terminal standing in for COM1), and then, as a client
that creates every object by ProgID through the runtime:

  1. sets each controller's clock and reads back its version and parameters;
  2. downloads everything (RedownAll), changes the database, and sends the changes
     (UpdateAll), with a progress bar and a line per file type;
  3. enters a few leave requests, feeds a month of swipes into the controllers
     (none where someone is on leave) and collects them (ReadRecord);
  4. runs the attendance engine (fixed hours and shifts) and the patrol engine;
  5. prints a summary and writes an HTML report.

The database is a SQLite file in the work folder, or a PostgreSQL server:
--postgres starts a throwaway cluster for the run (Debian's postgresql package)
and removes it afterwards, --database URL uses an existing, empty database.

Usage: demo.py --build BUILD_DIR [--quick] [--workdir DIR] [--postgres | --database URL]
Exit status 0 when every step succeeded.
"""
import argparse
import ctypes
import datetime as dt
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "clients", "python"))
sys.path.insert(0, HERE)

import dbconn  # noqa: E402
import report  # noqa: E402

THROWAWAY_POSTGRES = os.path.join(ROOT, "tools", "db", "throwaway-postgres")

UDP_CODING, SERIAL_CODING = 10001, 10002
UDP_PORT, SYNC_LOCAL_PORT, DEVICE_LOCAL_PORT = 4000, 8839, 8840
FILE_NAMES = {1: "card holders", 2: "doors", 3: "controller block", 4: "permissions", 5: "time scales",
              6: "holidays"}


class DemoError(Exception):
    pass


class Console:
    """Progress output: a redrawn bar on a terminal, plain lines otherwise."""

    def __init__(self):
        self.tty = sys.stdout.isatty()
        self.last_plain = 0.0

    def step(self, text):
        print(f"\n== {text}", flush=True)

    def info(self, text):
        print(f"   {text}", flush=True)

    def progress(self, label, done, total, note=""):
        if self.tty:
            width = 30
            frac = 0 if total <= 0 else min(1.0, done / total)
            bar = "#" * int(frac * width) + "." * (width - int(frac * width))
            sys.stdout.write(f"\r   {label:<28} [{bar}] {int(done):>5}/{int(total):<5} {note:<14}")
            sys.stdout.flush()
        elif time.monotonic() - self.last_plain > 2:
            self.last_plain = time.monotonic()
            print(f"   {label}: {int(done)}/{int(total)} {note}", flush=True)

    def spin(self, label, tick, note=""):
        if self.tty:
            mark = "|/-\\"[tick % 4]
            sys.stdout.write(f"\r   {label:<28} {mark} {note:<30}")
            sys.stdout.flush()
        elif time.monotonic() - self.last_plain > 2:
            self.last_plain = time.monotonic()
            print(f"   {label}: {note}", flush=True)

    def done(self, text):
        if self.tty:
            sys.stdout.write("\r" + " " * 90 + "\r")
        print(f"   {text}", flush=True)


def die_with_parent():
    # The simulators end with the demo, even when it is killed.
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Simulator:
    """One zentu-simulator process with its state file."""

    def __init__(self, program, state, args, env, name):
        self.program, self.state, self.args, self.env, self.name = program, state, args, env, name
        self.proc = None
        self.endpoint = None

    def start(self):
        self.proc = subprocess.Popen([self.program, "--state", self.state] + self.args, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     preexec_fn=die_with_parent)
        wanted = "udp:" if "--udp" in self.args else "serial:"
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            if line.startswith(wanted):
                self.endpoint = line.split(":", 1)[1].strip()
                if "--link-com" in self.args:
                    continue  # the link line follows
                return
            if line.startswith("link:"):
                return
        err = self.proc.stderr.read() if self.proc.poll() is not None else ""
        self.stop()
        raise DemoError(f"the {self.name} simulator did not start: {err.strip() or 'no ready line'}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def load(self):
        with open(self.state, encoding="utf-8") as f:
            return json.load(f)

    def add_records(self, records):
        """Stops the controller, appends records to its queue and starts it again."""
        self.stop()
        state = self.load()
        state.setdefault("records", []).extend(records)
        tmp = self.state + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(state, f)
        os.replace(tmp, self.state)
        self.start()


def run_tool(args, env, what):
    proc = subprocess.run(args, env=env, capture_output=True, text=True)
    if proc.returncode != 0:
        raise DemoError(f"{what} failed: {(proc.stderr or proc.stdout).strip()}")
    return proc.stdout


def check_prerequisites(build):
    need = {
        "bin/zentu-simulator": "the controller simulator",
        "bin/zentu-db": "the database tool",
        "bin/zentu-regsvr": "the registration tool",
        "lib/libzentu.so": "the automation server",
        "lib/libzentu-runtime.so": "the component runtime",
    }
    missing = [f"{path} ({what})" for path, what in need.items() if not os.path.exists(os.path.join(build, path))]
    if missing:
        raise DemoError("missing from the build: " + ", ".join(missing) + " — run ./zentu.sh build")
    for port in (UDP_PORT, SYNC_LOCAL_PORT, DEVICE_LOCAL_PORT):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            raise DemoError(f"UDP port {port} on 127.0.0.1 is in use; is another demo running?")
        finally:
            s.close()


def wait_state(console, label, read_state, is_done, read_progress=None, timeout=600):
    """Polls a state property until is_done(state); returns the final state."""
    deadline = time.monotonic() + timeout
    tick = 0
    while True:
        state = read_state()
        if is_done(state):
            return state
        if time.monotonic() > deadline:
            raise DemoError(f"{label}: no end after {timeout} s (state {state})")
        if read_progress:
            done, total, note = read_progress(state)
            console.progress(label, done, total, note)
        else:
            console.spin(label, tick, f"state {state}")
        tick += 1
        time.sleep(0.1)


def sync_job(console, zentu, progid, cs, label, start):
    """Starts a synchronisation job and waits for its end; raises on a negative state."""
    obj = zentu.CreateObject(progid)
    obj.ConnectionString = cs
    start(obj)

    def progress(state):
        note = {**{30 + t: f"clear {t}" for t in range(1, 7)}, **{40 + t: f"file {t}" for t in range(1, 7)},
                7: "records"}.get(state, f"state {state}")
        return obj.CurrentData, max(obj.CurrentTotal, 1), note

    state = wait_state(console, label, lambda: obj.CurrentState, lambda s: s == 1000 or s < 0, progress)
    if state != 1000:
        raise DemoError(f"{label} ended with state {state}")
    console.done(f"{label}: done (state 1000)")
    return obj


def describe_files(console, sim, db, coding, before=None):
    """One line per file type: what the controller holds and the counters on both sides."""
    state = sim.load()
    files = state.get("files", {})
    counters = state.get("counters", {})
    row = db.execute("select add1,dele1,add2,dele2,add3,dele3,add4,dele4,add5,dele5,add6,dele6 "
                     "from MJ_HARDWARE_MJKZQCS where coding=?", (coding,)).fetchone()
    for t in range(1, 7):
        entries = files.get(str(t), [])
        add, dele = counters.get(str(t), [0, 0])
        change = ""
        if before is not None:
            old = set(before.get(str(t), []))
            new = set(entries)
            change = f", +{len(new - old)} new/changed, -{len(old - new)} removed"
        console.info(f"{FILE_NAMES[t]:<17} {len(entries):>4} entries on the controller{change}; "
                     f"counters add {add} del {dele} (database {row[2 * (t - 1)]}/{row[2 * (t - 1) + 1]})")
    return files


def jet(cs, sql, env, build):
    return run_tool([os.path.join(build, "bin", "zentu-db"), "sql", cs, sql], env, f"statement {sql!r}")


def change_database(console, cs, env, build, db):
    """New cards, a deleted card and a new holiday, numbered as the management application would."""
    new_id = db.execute("select max(id) from SYS_EMPLOYEE").fetchone()[0] + 1
    holders = db.execute("select machineId, max(addindex) from MJ_USER_MACHINE group by machineId").fetchall()
    dele = dict(db.execute("select machineId, max(delIndex) from MJ_USER_MACHINE_DELE group by machineId").fetchall())
    gone = db.execute("select cardNo from MJ_USER_MACHINE where cardNo<>'0' order by addindex").fetchone()[0]
    statements = []
    new_cards = []
    for k in range(2):
        eid, card = new_id + k, str(2000000 + new_id + k)
        new_cards.append(card)
        name = ["新员工甲", "Siobhan O'Neill"][k]
        statements.append(f"insert into SYS_EMPLOYEE(id,bh,xm,kh,pass,sjdbh,bm,bmid) values({eid},'E{eid:05d}',"
                          f"'{name.replace(chr(39), chr(39) * 2)}','{card}','0',1,'行政部',1)")
    for machine, top in holders:
        for k, card in enumerate(new_cards):
            statements.append(f"insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) "
                              f"values('{card}',2,{top + 1 + k},{machine})")
        nxt = dele.get(machine, 0) + 1
        statements.append(f"insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('{gone}',{nxt},{machine})")
        statements.append(f"update MJ_USER_MACHINE_DELE set delIndex={nxt} where cardNo='0' and machineId={machine}")
    statements.append(f"delete from MJ_USER_MACHINE where cardNo='{gone}'")
    bh = db.execute("select max(bh) from MJ_HARDWARE_RESTDAY").fetchone()[0] + 1
    statements.append(f"insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values({bh},#2026-12-25#,'圣诞节')")
    for sql in statements:
        jet(cs, sql, env, build)
    console.info(f"added cards {', '.join(new_cards)}, deleted card {gone}, added holiday {bh} (2026-12-25)")
    return new_cards, gone


def enter_leave(console, cs, env, build, db, first, days):
    """Leave requests of the month, entered as the management application would: a
    whole day, a morning and an afternoon for three office employees (department 1, who
    do not patrol, so their only swipes are their clock-ins and -outs)."""
    holidays = {str(r[0])[:10] for r in db.execute("select begin_date from MJ_HARDWARE_RESTDAY")}
    weekdays = [d for d in month_days(first, days) if d.weekday() < 5 and f"{d:%Y-%m-%d}" not in holidays]
    people = [r[0] for r in db.execute("select id from SYS_EMPLOYEE where kh<>'0' and bmid=1 order by id")]
    requests = [("事假", "08:00", "17:00"), ("病假", "08:00", "12:00"), ("事假", "13:00", "17:00")]
    entered = []
    if len(weekdays) < 2 or len(people) < len(requests):
        requests = []  # too small a sample for them
    for k, (kind, begin, end) in enumerate(requests):
        day, emp = weekdays[1 + k % (len(weekdays) - 1)], people[k]
        jet(cs, f"insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) "
                f"values({emp},#{day:%Y-%m-%d}#,'{kind}','{begin}','{end}')", env, build)
        entered.append(f"{emp} {day:%m-%d} {begin}-{end} {kind}")
    console.info(f"leave requests: {'; '.join(entered)}")


def month_days(first, days):
    start = dt.date.fromisoformat(first)
    return [start + dt.timedelta(days=i) for i in range(days)]


def make_swipes(db, first, days, seed=7):
    """A month of realistic swipes per controller: clock-ins and -outs, shift punches,
    patrol rounds, an unknown card, an unknown door and an event record."""
    rnd = random.Random(seed)
    udp, serial = [], []

    def rec(queue, day, minutes, card, door, status=0):
        minutes = max(0, min(23 * 60 + 58, minutes))
        queue.append({"card": int(card), "time": f"{day:%Y-%m-%d} {minutes // 60:02d}:{minutes % 60:02d}:"
                      f"{rnd.randrange(60):02d}", "door": door, "status": status})

    people = db.execute("select id, kh, bmid from SYS_EMPLOYEE where kh<>'0' and bmid>0 order by id").fetchall()
    schedule = {}
    for gz, ftime, tb1, te1, tb2, te2, skcs in db.execute(
            "select p.gzbhid, p.ftime, c.tb1, c.te1, c.tb2, c.te2, c.skcs from KAOQ_DBPB p, KAOQ_DBBC c "
            "where c.bcbh=p.bcbh"):
        schedule[(gz, str(ftime)[:10])] = (tb1, te1, tb2, te2, skcs)

    def mins(hhmm):
        return int(hhmm[:2]) * 60 + int(hhmm[3:5])

    # Whoever is on leave does not swipe for the period boundaries the leave covers.
    leave = {}
    for emp_id, date8, begin, end in db.execute("select gzbhid, date8, time8, end_time8 from KAOQ_QJCC"):
        leave.setdefault((emp_id, str(date8)[:10]), []).append((mins(begin), mins(end)))

    def on_leave(emp_id, day, boundary):
        return any(b <= boundary <= e for b, e in leave.get((emp_id, f"{day:%Y-%m-%d}"), ()))

    for day in month_days(first, days):
        weekday = day.weekday()  # Monday 0
        for emp_id, card, dept in people:
            profile = emp_id % 7  # a few steady habits per person
            if dept == 3 and day != month_days(first, days)[-1]:
                # Patrol, every day but the last: line 1 at doors 1, 2, 3 of the UDP
                # controller from 08:00 (due 08:05, 08:15, 08:20), sometimes the
                # whole round late or a checkpoint skipped; line 2 at doors 1 and 2
                # of the serial controller within 14:00-16:00.
                delay = rnd.randrange(10, 22) if rnd.random() < 0.1 else 0
                for door, due in ((1, 8 * 60 + 5), (2, 8 * 60 + 15), (3, 8 * 60 + 20)):
                    if rnd.random() < 0.06:
                        continue
                    rec(udp, day, due + delay + rnd.randrange(-2, 3), card, door)
                for door, at in ((1, 14 * 60 + 30), (2, 15 * 60 + 10)):
                    if rnd.random() < 0.9:
                        rec(serial, day, at + rnd.randrange(-20, 20), card, door)
            if dept in (1, 3):
                if weekday >= 5:
                    continue
                if rnd.random() < 0.03:
                    continue  # a missing day
                clock_in = 8 * 60 - rnd.randrange(3, 15)
                if profile == 3 or rnd.random() < 0.08:
                    clock_in = 8 * 60 + rnd.randrange(7, 25)  # late
                lunch_out = 12 * 60 + rnd.randrange(0, 6)
                forgot_lunch = rnd.random() <= 0.04  # sometimes a forgotten punch
                lunch_in = 13 * 60 - rnd.randrange(2, 9)
                clock_out = 17 * 60 + rnd.randrange(0, 10)
                if profile == 5 and rnd.random() < 0.4:
                    clock_out = 17 * 60 - rnd.randrange(10, 25)  # early leave
                for boundary, at in ((8 * 60, clock_in), (12 * 60, None if forgot_lunch else lunch_out),
                                     (13 * 60, lunch_in), (17 * 60, clock_out)):
                    if at is not None and not on_leave(emp_id, day, boundary):
                        rec(udp, day, at, card, 1)
                if profile in (1, 6) and rnd.random() < 0.5 and not on_leave(emp_id, day, 17 * 60):  # overtime
                    rec(udp, day, 17 * 60 + 35 + rnd.randrange(5), card, 2)
                    rec(udp, day, 19 * 60 + rnd.randrange(60), card, 2)
            elif dept == 2:
                shift = schedule.get((emp_id, f"{day:%Y-%m-%d}"))
                if not shift:
                    continue
                tb1, te1, tb2, te2, skcs = shift
                late = 12 if rnd.random() < 0.1 else -rnd.randrange(2, 10)
                rec(serial, day, mins(tb1) + late, card, 1)
                rec(serial, day, mins(te1) + rnd.randrange(0, 6), card, 1)
                if skcs and int(skcs) >= 4 and tb2:
                    rec(serial, day, mins(tb2) - rnd.randrange(1, 8), card, 1)
                    if rnd.random() > 0.05:
                        rec(serial, day, mins(te2) + rnd.randrange(0, 8), card, 1)
    # The odd ones: a card nobody holds, a door the database does not know, an alarm.
    first_day = month_days(first, days)[0]
    rec(udp, first_day, 10 * 60, 88888888, 1)
    rec(udp, first_day, 10 * 60 + 5, people[0][1], 9)
    rec(udp, first_day, 10 * 60 + 10, 1, 3, status=13)
    udp.sort(key=lambda r: r["time"])
    serial.sort(key=lambda r: r["time"])
    return udp, serial


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build directory")
    parser.add_argument("--quick", action="store_true", help="fewer employees and days (for tests)")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "out", "demo"))
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--postgres", action="store_true",
                       help="run on a throwaway PostgreSQL cluster started for the run")
    where.add_argument("--database", metavar="URL",
                       help="run on an empty PostgreSQL database (postgresql://… or Provider=PostgreSQL;…)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.workdir)
    employees, first, days = (12, "2026-11-02", 7) if args.quick else (30, "2026-11-01", 30)
    last = (dt.date.fromisoformat(first) + dt.timedelta(days=days - 1)).isoformat()
    console = Console()
    sims = []
    cluster = None

    def on_signal(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    try:
        check_prerequisites(build)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(os.path.join(work, "serial"))
        env = dict(os.environ)
        env.update({
            "ZENTU_REGISTRY": os.path.join(work, "registry"),
            "ZENTU_RUNTIME": os.path.join(build, "lib", "libzentu-runtime.so"),
            "ZENTU_SERIAL_DIR": os.path.join(work, "serial"),
            "ZENTU_LOG": os.path.join(work, "zentu.log"),
        })
        os.environ.update(env)
        import zentu

        console.step("Setting up")
        out = run_tool([os.path.join(build, "bin", "zentu-regsvr"), os.path.join(build, "lib", "libzentu.so")], env,
                       "registration")
        console.info(out.strip().splitlines()[0] if out.strip() else "registered libzentu.so")
        if args.postgres:
            cluster = os.path.join(work, "postgres")
            db_path = run_tool([THROWAWAY_POSTGRES, "start", cluster], env, "starting a PostgreSQL cluster").strip()
            console.info(f"PostgreSQL cluster in {cluster}, reached through its socket only")
        else:
            db_path = args.database or os.path.join(work, "zentu.db")
        run_tool([os.path.join(build, "bin", "zentu-db"), "init", db_path, "--sample", str(employees),
                  "--first-day", first, "--days", str(days)], env, "creating the sample database")
        cs = db_path if dbconn.is_server(db_path) else f"Provider=SQLite;Data Source={db_path}"
        console.info(f"sample database {db_path}: {employees} employees, {first} to {last}")
        sim_program = os.path.join(build, "bin", "zentu-simulator")
        udp_sim = Simulator(sim_program, os.path.join(work, "udp-controller.json"),
                            ["--udp", f"127.0.0.1:{UDP_PORT}"], env, "UDP")
        serial_sim = Simulator(sim_program, os.path.join(work, "serial-controller.json"),
                               ["--serial", "--link-com", "1"], env, "serial")
        for sim in (udp_sim, serial_sim):
            sims.append(sim)
            sim.start()
        console.info(f"controller {UDP_CODING} on UDP {udp_sim.endpoint}; controller {SERIAL_CODING} on "
                     f"{serial_sim.endpoint} as COM1")
        db = dbconn.connect(db_path)

        console.step("1. Clocks, versions and parameters (Zentu.AccessControl.Udp / .Com)")
        now = zentu.CreateObject("Zentu.DateTimeWeek")
        udp_dev = zentu.CreateObject("Zentu.AccessControl.Udp")
        if not udp_dev.Connect("127.0.0.1", UDP_PORT, "127.0.0.1", DEVICE_LOCAL_PORT):
            raise DemoError("the UDP device object could not connect")
        com_dev = zentu.CreateObject("Zentu.AccessControl.Com")
        console.info(f"serial ports: {com_dev.GetAvailablePorts() or '(none)'}")
        if not com_dev.Connect(0, 9600):
            raise DemoError("the serial device object could not open COM1")
        for name, dev, address in (("UDP", udp_dev, UDP_CODING), ("serial", com_dev, SERIAL_CODING)):
            if not dev.UpdateTime(address, now):
                raise DemoError(f"setting the clock of the {name} controller failed")
            clock = dev.ReadTime(address)
            version = dev.ReadVersion(address)
            if clock is None or version < 0:
                raise DemoError(f"reading back the {name} controller failed")
            console.info(f"{name} controller {address}: clock 20{clock.Year:02d}-{clock.Month:02d}-{clock.Day:02d} "
                         f"{clock.Hour:02d}:{clock.Minute:02d}:{clock.Second:02d} (weekday {clock.Week}), "
                         f"version {version}")
        udp_dev.Close()
        com_dev.Close()

        console.step("2. Downloads: RedownAll, then changes and UpdateAll (Zentu.AccessControl.UdpDb / .ComDb)")
        for sim, progid, coding in ((udp_sim, "Zentu.AccessControl.UdpDb", UDP_CODING),
                                    (serial_sim, "Zentu.AccessControl.ComDb", SERIAL_CODING)):
            sync_job(console, zentu, progid, cs, f"RedownAll {coding}", lambda o, c=coding: o.RedownAll(c))
            describe_files(console, sim, db, coding)
        # Parameters now on the controller, read back through the device object.
        udp_dev = zentu.CreateObject("Zentu.AccessControl.Udp")
        udp_dev.Connect("127.0.0.1", UDP_PORT, "127.0.0.1", DEVICE_LOCAL_PORT)
        param = udp_dev.ReadParam(UDP_CODING)
        if param is None:
            raise DemoError("reading the controller block back failed")
        console.info(f"controller block on {UDP_CODING}: server {param.ServerIP}:{param.ServerPort}, "
                     f"client {param.ClientIP}, mask {param.Mask}, user {param.UserName!r}")
        udp_dev.Close()
        new_cards, gone = change_database(console, cs, env, build, db)
        db.commit()
        for sim, progid, coding in ((udp_sim, "Zentu.AccessControl.UdpDb", UDP_CODING),
                                    (serial_sim, "Zentu.AccessControl.ComDb", SERIAL_CODING)):
            before = sim.load().get("files", {})
            sync_job(console, zentu, progid, cs, f"UpdateAll {coding}", lambda o, c=coding: o.UpdateAll(c))
            describe_files(console, sim, db, coding, before)
        holders = [e[:8] for e in udp_sim.load()["files"].get("1", [])]
        for card in new_cards:
            if f"{int(card):08X}" not in holders:
                raise DemoError(f"new card {card} did not reach the UDP controller")
        if f"{int(gone):08X}" in holders:
            raise DemoError(f"deleted card {gone} is still on the UDP controller")

        console.step("3. A month of swipes, collected with ReadRecord")
        enter_leave(console, cs, env, build, db, first, days)
        udp_records, serial_records = make_swipes(db, first, days)
        udp_sim.add_records(udp_records)
        serial_sim.add_records(serial_records)
        console.info(f"{len(udp_records)} records on {UDP_CODING}, {len(serial_records)} on {SERIAL_CODING}")
        for sim, progid, coding in ((udp_sim, "Zentu.AccessControl.UdpDb", UDP_CODING),
                                    (serial_sim, "Zentu.AccessControl.ComDb", SERIAL_CODING)):
            sync_job(console, zentu, progid, cs, f"ReadRecord {coding}", lambda o, c=coding: o.ReadRecord(c, 65535))
            state = sim.load()
            left = len(state.get("records", [])) - state.get("read_pointer", 0)
            if left:
                raise DemoError(f"{left} records were left on controller {coding}")
        swipes, = db.execute("select count(*) from MJ_RECORD_SKSJ").fetchone()
        punches, = db.execute("select count(*) from KAOQ_SKSJ").fetchone()
        events, = db.execute("select count(*) from MJ_RECORD_EVENT").fetchone()
        console.info(f"database: {swipes} swipes, {punches} attendance punches, {events} events")

        console.step("4. Attendance (Zentu.Attendance) and patrol (Zentu.Patrol)")
        att = zentu.CreateObject("Zentu.Attendance")
        att.ConnectionString = cs
        runs = [("fixed hours, 行政部", lambda: att.NormalTreatment("", "", 1, first, last, 1)),
                ("fixed hours, 保安部", lambda: att.NormalTreatment("", "", 3, first, last, 1)),
                ("shifts, 生产部", lambda: att.ReverseTreatment("", "", 2, first, last))]
        for label, start in runs:
            start()
            state = wait_state(console, label, lambda: att.State, lambda s: s == 1000 or s < 0)
            if state != 1000:
                raise DemoError(f"attendance run ({label}) ended with state {state}")
            console.done(f"{label}: done (state 1000)")
        patrol = zentu.CreateObject("Zentu.Patrol")
        patrol.ConnectionString = cs
        patrol.Treatment(0, 0, first, last)
        wait_state(console, "patrol", lambda: patrol.CurrentState, lambda s: s == -1)
        console.done("patrol: done (state -1)")
        results, = db.execute("select count(*) from kaoq_result").fetchone()
        xj, = db.execute("select count(*) from XJ_RESULT").fetchone()
        if results == 0 or xj == 0:
            raise DemoError(f"no results written (attendance {results}, patrol {xj})")

        console.step("5. Summary")
        rows, lines = report.summarise(db_path)
        print(report.format_summary(rows, lines))
        out = report.write_html(db_path, os.path.join(work, "report.html"))
        console.step(f"Report: {out}")
        db.close()
        return 0
    except DemoError as e:
        print(f"\ndemo failed: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("\ndemo interrupted", file=sys.stderr)
        return 130
    finally:
        for sim in sims:
            sim.stop()
        if cluster:
            subprocess.run([THROWAWAY_POSTGRES, "stop", cluster], capture_output=True)


if __name__ == "__main__":
    sys.exit(main())
