#!/usr/bin/env python3
"""A serial controller kept in step with the management database by
Zentu.AccessControl.ComDb, and its access records collected into it.

Creates a sample database, then for controller 10002 (protocol 3, COM1 at 9600 baud
in the sample):
  1. RedownAll: clears the controller's six files and downloads them;
  2. adds a card holder to the database and sends only that change (UpdateFile);
  3. ReadRecord: collects the stored access records into MJ_RECORD_SKSJ (and the
     attendance punches into KAOQ_SKSJ).
Each job runs in the background; zentu.RunJob waits for its end (CurrentState 1000).

    examples/run_example.sh serial python3 examples/python/sync.py

By hand: zentu-simulator --serial --link-com 1 (COM1 is then a link in
ZENTU_SERIAL_DIR, default ~/.config/zentu/serial, to the simulator's terminal).
"""
import sqlite3

import zentu

from example_env import ExampleFailed, run, sample_database

CODING = 10002  # the controller's coding in MJ_HARDWARE_MJKZQCS
ADDRESS = CODING % 100000  # its frame address: the last five digits


def run_job(engine, what, method, *args):
    """Starts a job and waits for its end; the state is 1000 on success."""
    state = zentu.RunJob(engine, method, *args, timeout=120)
    print(f"{what}: state {state}, controller {engine.CurrentMachine}")
    if state != 1000:
        raise ExampleFailed(f"{what} ended with state {state}")


def controller_counts():
    """Card holders and unread records on the controller, through the serial device object."""
    dev = zentu.CreateObject("Zentu.AccessControl.Com")
    if not dev.Connect(0, 9600):  # port index 0 is COM1
        raise ExampleFailed("COM1 does not open")
    holders, records = dev.ReadRecordCount(ADDRESS, 1), dev.ReadRecordCount(ADDRESS, 7)
    dev.Close()  # the port is exclusive: close it before the next job
    if holders < 0 or records < 0:
        raise ExampleFailed("the controller does not answer ReadRecordCount")
    return holders, records


def main():
    path, cs = sample_database("sync.db", employees=30)
    db = sqlite3.connect(path)
    engine = zentu.CreateObject("Zentu.AccessControl.ComDb")
    engine.ConnectionString = cs

    run_job(engine, "RedownAll", "RedownAll", CODING)
    machine, = db.execute("select mjkzqbh from MJ_HARDWARE_MJKZQCS where coding=?", (CODING,)).fetchone()
    holders, unread = controller_counts()
    print(f"the controller holds {holders} card holders and {unread} unread records")

    # A new employee with a card, given to the controller's card list with the next add index.
    new_id, = db.execute("select max(id)+1 from SYS_EMPLOYEE").fetchone()
    card = str(5000000 + new_id)
    top, = db.execute("select max(addindex) from MJ_USER_MACHINE where machineId=?", (machine,)).fetchone()
    db.execute("insert into SYS_EMPLOYEE(id,bh,xm,kh,pass,sjdbh,bm,bmid) values(?,?,?,?,'0',1,'行政部',1)",
               (new_id, f"E{new_id:05d}", "Siobhán O'Neill", card))
    db.execute("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values(?,1,?,?)",
               (card, top + 1, machine))
    db.commit()
    print(f"added employee {new_id} with card {card} to the database")
    run_job(engine, "UpdateFile 1", "UpdateFile", CODING, 1)
    after, _ = controller_counts()
    print(f"the controller now holds {after} card holders")
    if after != holders + 1:
        raise ExampleFailed(f"expected {holders + 1} card holders, found {after}")

    run_job(engine, "ReadRecord", "ReadRecord", CODING, 1000)
    swipes, = db.execute("select count(*) from MJ_RECORD_SKSJ where coding=?", (CODING,)).fetchone()
    punches, = db.execute("select count(*) from KAOQ_SKSJ where coding=?", (CODING,)).fetchone()
    print(f"collected {swipes} swipes into MJ_RECORD_SKSJ, {punches} of them attendance punches")
    for row in db.execute("select card, date_time, mjjjh, flag from MJ_RECORD_SKSJ where coding=? order by date_time",
                          (CODING,)):
        card, when, door, flag = row
        print(f"  card {card:>10} at {when} door {door}" + (" (unknown card)" if flag == 3 else ""))
    if swipes != unread:
        raise ExampleFailed(f"{unread} records were on the controller, {swipes} collected")
    _, left = controller_counts()
    if left != 0:
        raise ExampleFailed(f"{left} records are still unread on the controller")
    db.close()


if __name__ == "__main__":
    run(main)
