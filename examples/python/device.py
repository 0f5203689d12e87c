#!/usr/bin/env python3
"""One controller, driven directly with Zentu.AccessControl.Udp.

Sets and reads the clock, adds a card holder and reads it back, reads the stored
access records and acknowledges them, then removes the card holder again.

    examples/run_example.sh udp python3 examples/python/device.py

or, with a simulator of your own (zentu-simulator --udp 127.0.0.1:4000):

    PYTHONPATH=clients/python ZENTU_RUNTIME=build/lib/libzentu-runtime.so \\
        python3 examples/python/device.py
"""
import zentu

from example_env import ExampleFailed, controller, run

ADDRESS = 10001  # the controller address: the last five digits of its coding
CARD = 3000123456  # card numbers are unsigned 32-bit


def check(ok, what):
    if not ok:
        raise ExampleFailed(what)


def main():
    host, port = controller()
    dev = zentu.CreateObject("Zentu.AccessControl.Udp")
    print(f"connecting to the controller at {host}:{port}")
    # Local port 0: any free port. Failures are results, never exceptions.
    check(dev.Connect(host, port, "127.0.0.1", 0), "Connect failed")
    version = dev.ReadVersion(ADDRESS)
    check(version >= 0, "the controller does not answer ReadVersion")
    print(f"controller version {version}")

    # The clock: a Zentu.DateTimeWeek carries year within the century .. weekday.
    clock = zentu.CreateObject("Zentu.DateTimeWeek")
    clock.Year, clock.Month, clock.Day = 2026, 3, 5  # Year keeps two digits: 26
    clock.Hour, clock.Minute, clock.Second = 8, 7, 9
    clock.Week = 5  # Thursday (Sunday = 1)
    check(dev.UpdateTime(ADDRESS, clock), "UpdateTime failed")
    now = dev.ReadTime(ADDRESS)  # None when the command fails
    check(now is not None, "ReadTime failed")
    print(f"clock set to 20{now.Year:02d}-{now.Month:02d}-{now.Day:02d} "
          f"{now.Hour:02d}:{now.Minute:02d}:{now.Second:02d}, weekday {now.Week}")
    check((now.Year, now.Month, now.Day, now.Hour, now.Minute) == (26, 3, 5, 8, 7), "the clock reads back wrong")

    # A card holder: file type 1 takes a Zentu.AccessControl.Employee.
    holder = zentu.CreateObject("Zentu.AccessControl.Employee")
    holder.CardNo = CARD
    holder.Password = 1234
    holder.TimeScaleNo = 1
    holder.PermissionNo = 2
    check(dev.AddRecord(ADDRESS, 1, holder), "AddRecord failed")
    count = dev.ReadRecordCount(ADDRESS, 1)
    check(count > 0, "ReadRecordCount of the card holders failed")
    print(f"added card {CARD}; the controller holds {count} card holder(s)")
    for index in range(count):
        entry = dev.ReadData(ADDRESS, 1, index)  # the device's own object, refilled by each read
        check(entry is not None, f"ReadData {index} failed")
        if entry.CardNo == CARD:
            print(f"read back at index {index}: card {entry.CardNo:.0f}, password {entry.Password:.0f}, "
                  f"time scale {entry.TimeScaleNo}, permission {entry.PermissionNo}")
            check((entry.TimeScaleNo, entry.PermissionNo) == (1, 2), "the card holder reads back wrong")
            break
    else:
        raise ExampleFailed(f"card {CARD} is not on the controller")

    add, dele = zentu.Ref(), zentu.Ref()
    check(dev.ReadAddDel(ADDRESS, 1, add, dele), "ReadAddDel failed")
    print(f"card holder counters: add {add.value}, delete {dele.value}")

    # Access records: count the unread ones, read them (at most 20 per call).
    unread = dev.ReadRecordCount(ADDRESS, 7)
    check(unread >= 0, "ReadRecordCount of the records failed")
    print(f"{unread} unread access record(s)")
    fields = dev.ReadRecord(ADDRESS, min(max(unread, 1), 20), 0).split(",")[:-1]
    records = [fields[i:i + 4] for i in range(0, len(fields), 4)]
    for card, door, status, when in records:
        print(f"  card {card:>10} door {door} status {status} at {when}")
    check(len(records) == min(unread, 20), f"ReadRecord gave {len(records)} records")
    # Acknowledging moves the controller's read pointer past them.
    check(dev.WriteReadCount(ADDRESS, 7, len(records)), "WriteReadCount failed")
    print(f"acknowledged; {dev.ReadRecordCount(ADDRESS, 7)} unread left")

    check(dev.DeleteRecord(ADDRESS, 1, [CARD]), "DeleteRecord failed")
    print(f"deleted card {CARD}; {dev.ReadRecordCount(ADDRESS, 1)} card holder(s) left")
    dev.Close()


if __name__ == "__main__":
    run(main)
