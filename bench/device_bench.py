"""The Python half of device_bench: each command through the Python client
against a bare socket exchange of the same request frame, side by side in
alternating rounds.

Usage: device_bench.py PORT CALLS NAME=HEXFRAME...  (started by device_bench)"""
import socket
import sys
import time

import zentu

ADDRESS = 1
ARGUMENTS = {"ReadVersion": (ADDRESS,), "ReadTime": (ADDRESS,), "ReadRecord": (ADDRESS, 20, 0)}


def per_call(count, body):
    start = time.perf_counter()
    for _ in range(count):
        body()
    return (time.perf_counter() - start) / count * 1e6


def main():
    port, calls = int(sys.argv[1]), int(sys.argv[2])
    frames = dict(item.split("=", 1) for item in sys.argv[3:])
    device = zentu.CreateObject("Zentu.AccessControl.Udp")
    device.Connect("127.0.0.1", port, "127.0.0.1", 0)
    bare = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    bare.settimeout(2)
    peer = ("127.0.0.1", port)
    status = 0
    print("%-12s %12s %12s %8s" % ("python", "client µs", "bare µs", "ratio"))
    for name, text in frames.items():
        request = bytes.fromhex(text)
        method, arguments = getattr(device, name), ARGUMENTS[name]

        def through_client():
            method(*arguments)

        def bare_exchange():
            bare.sendto(request, peer)
            bare.recv(1024)

        through_client()
        bare_exchange()
        client = raw = float("inf")
        for _ in range(5):
            client = min(client, per_call(calls // 5, through_client))
            raw = min(raw, per_call(calls // 5, bare_exchange))
        print("%-12s %12.1f %12.1f %8.2f" % (name, client, raw, client / raw))
    device.Close()
    return status


if __name__ == "__main__":
    sys.exit(main())
