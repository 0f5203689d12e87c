#!/usr/bin/env python3
"""The conversation of controller.vbs through the Linux build (libzentu.so and
the Python client), printing the same "= " lines, so that the Windows build's
results can be compared with the Linux build's on the same controller state.

    controller.py udp HOST PORT | controller.py com INDEX
"""
import sys

import zentu

ADDRESS = 10001


def text(value):
    """A value as VBScript's & operator writes it."""
    if isinstance(value, bool):
        return "True" if value else "False"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def result(line):
    print("= " + line)


def main():
    mode = sys.argv[1]
    if mode == "udp":
        dev = zentu.CreateObject("Zentu.AccessControl.Udp")
        dev.Connect(sys.argv[2], int(sys.argv[3]), "127.0.0.1", 0)
    else:
        dev = zentu.CreateObject("Zentu.AccessControl.Com")
        result("ports " + dev.GetAvailablePorts())
        dev.Connect(int(sys.argv[2]), 9600)
    result("version " + text(dev.ReadVersion(ADDRESS)))

    clock = zentu.CreateObject("Zentu.DateTimeWeek")
    clock.Year, clock.Month, clock.Day = 2026, 3, 5
    clock.Hour, clock.Minute, clock.Second, clock.Week = 8, 7, 9, 5
    dev.UpdateTime(ADDRESS, clock)
    now = dev.ReadTime(ADDRESS)
    result(f"clock {now.Year}-{now.Month}-{now.Day} {now.Hour}:{now.Minute} week {now.Week}")

    holder = zentu.CreateObject("Zentu.AccessControl.Employee")
    holder.CardNo, holder.Password, holder.TimeScaleNo, holder.PermissionNo = 3000123456, 1234, 1, 2
    dev.AddRecord(ADDRESS, 1, holder)
    for i in range(dev.ReadRecordCount(ADDRESS, 1)):
        entry = dev.ReadData(ADDRESS, 1, i)
        if entry.CardNo == 3000123456:
            result(f"holder {text(entry.CardNo)} password {text(entry.Password)} scale {entry.TimeScaleNo} "
                   f"permission {entry.PermissionNo}")

    add, dele = zentu.Ref(), zentu.Ref()
    dev.ReadAddDel(ADDRESS, 1, add, dele)
    result(f"counters {add.value} {dele.value}")
    dev.WriteAddDel(ADDRESS, 1, add.value + 1, dele.value)
    dev.ReadAddDel(ADDRESS, 1, add, dele)
    result(f"counters {add.value} {dele.value}")

    state = zentu.Ref()
    newest = dev.ReadState(ADDRESS, state)
    result(f"state {state.value} newest card {text(newest.CardNo)} door {newest.DoorNo}")

    result("unread " + text(dev.ReadRecordCount(ADDRESS, 7)))
    result("records " + dev.ReadRecord(ADDRESS, 20, 0))
    dev.WriteReadCount(ADDRESS, 7, 2)
    result("unread " + text(dev.ReadRecordCount(ADDRESS, 7)))
    dev.DeleteRecord(ADDRESS, 1, [3000123456, "1000011"])
    result("holders after delete " + text(dev.ReadRecordCount(ADDRESS, 1)))
    dev.OpenDoor(ADDRESS, 1)
    dev.Close()


if __name__ == "__main__":
    main()
