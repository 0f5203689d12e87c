#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: a few inputs per target that
reach its main paths (valid frames, states, statements), from which the fuzzer
mutates. Run it again after changing how a target reads its input.

Binary targets read their input through FuzzedDataProvider: numbers and
choices from the end of the input, byte runs and strings from the front.
`Input` writes both ends in the order a target consumes them."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order consumed: the input's last byte first

    def number(self, value, lo, hi):
        """ConsumeIntegralInRange(lo, hi) returning value."""
        span, offset, raw = hi - lo, 0, value - lo
        width = 0
        while offset < 64 and (span >> offset) > 0:
            width += 1
            offset += 8
        for i in reversed(range(width)):
            self.back.append((raw >> (8 * i)) & 0xFF)
        return self

    def flag(self, value):
        return self.number(1 if value else 0, 0, 255)

    def u16(self, value):
        return self.number(value, 0, 0xFFFF)

    def bytes(self, data):
        self.front += data
        return self

    def string(self, text):
        """ConsumeRandomLengthString: backslashes doubled, ended by a backslash pair."""
        data = text.encode() if isinstance(text, str) else text
        self.front += data.replace(b"\\", b"\\\\") + b"\\ "
        return self

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def frame(command, address, data=b""):
    body = bytes([0x02, len(data) + 6, ord(command), address >> 8, address & 0xFF]) + data
    return body + bytes([(0x100 - sum(body) % 256) % 256, 0x03])


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def reply_decoding():
    replies = {
        0: ("1", bytes(61)),
        1: ("4", b"\x00\x01" + bytes.fromhex("000030391a03050807090100")),
        2: ("7", b"\x01\x02"),
        3: ("B", bytes([26, 3, 5, 8, 7, 9, 5])),
        4: ("E", b"\x07" + bytes.fromhex("000030391a03050807090100") * 2),
        5: ("D", b"\x00\x02"),
        12: ("5", b"\x00\x03"),
        16: ("K", b"\x01" + struct.pack(">II", 5, 2)),
        17: ("L", b""),
    }
    for command, (code, data) in replies.items():
        for serial in (False, True):
            # Fields in the order the target reads them; the reply is the rest.
            i = Input().flag(serial).number(command, 0, 17).u16(0x1234).number(7 if command == 4 else 1, 0, 8)
            i.u16(0).number(2, 0, 255).number(0, 0, 260)
            i.bytes(frame(code, 0x1234, data))
            write("reply_decoding", f"{code}-{'serial' if serial else 'udp'}", i.data())


def simulator_frames():
    requests = [frame("7", 0x1234), frame("K", 0x1234, b"\x01"), frame("D", 0x1234, b"\x07"),
                frame("E", 0x1234, b"\x07\x00\x00\x02"), frame("G", 0x1234, b"\x01" + bytes.fromhex("000030390000000000010001")),
                frame("H", 0x1234, b"\x01\x00\x00\x30\x39"), frame("A", 0x1234, bytes([26, 3, 5, 8, 7, 9, 5]))]
    for n, request in enumerate(requests):
        i = Input().number(0, 0, 5).number(0, 0, 5).number(0, 0, 5).number(n % 3, 0, 300).flag(False).flag(n % 2)
        stream = b"\x00\x02\x05" + request  # noise and a false start before the frame
        i.number(1, 0, 15).number(len(stream), 1, 300).bytes(stream)
        write("simulator_frames", f"frame-{request[2]:c}", i.data())
    write("simulator_frames", "extraction-request", Input().number(0, 0, 5).number(0, 0, 5).number(0, 0, 5)
          .number(0, 0, 300).flag(False).flag(False).data() + b"smart.card.system00001L100000")


def text_seeds():
    write("simulator_state", "example.json", """{
  "address": 4660, "card_record_size": 12, "version": 258, "state": 0,
  "clock": "2026-03-05 08:07:09",
  "files": {"1": ["000030390000000000010001"], "6": ["00071A0305"]},
  "counters": {"1": [1, 0], "6": [1, 0]},
  "records": [{"card": 12345, "time": "2026-03-05 08:07:09", "door": 1, "status": 0},
              {"hex": "FFFFFFFFFFFFFFFFFFFFFFFF"}],
  "read_pointer": 1,
  "areas": {"L4": ["736D6172742E636172642E73797374656D0000000000000100020003FFFF"]}
}
""")
    write("simulator_state", "empty.json", "{}")
    write("simulator_state", "escapes.json", '{"x": ["a\\u00e9\\n", -1.5e3, true, false, null]}')
    for n, sql in enumerate([
        "select top 1 * from MJ_HARDWARE_MJKZQCS where coding=3 and addd>0 order by addd desc",
        "select [mjjzbh], [mjjjh] from mj_hardware_sjz_view where [id]>5 and coding=1",
        "select clng(delindex) from (select max(dele) as delindex from MJ_HARDWARE_SJD_DELE) as a",
        "insert into KAOQ_SKSJ (gzkh, sksj) values ('12345', #2026-03-05 08:07:09#)",
        "delete from kaoq_result where rq>=#3/5/2026# and rq<=#2026-03-31#",
        "update XJ_RESULT set xjdeal=1 where datediff('n', sksj, now)>-%d",
        "select * from (select gzkh from KAOQ_DATA) where dateadd('d', 1, rq) < now",
    ]):
        write("jet_sql", f"statement-{n}", sql)
    for n, text in enumerate(["4294967295", " -12", "1.5e-3", "0x1F", "+7abc", "00A1ff", "1e400", ".5"]):
        write("text_numbers", f"number-{n}", text)
    write("codepage", "chinese", b"\x09" + "张三 Zhang".encode())
    write("codepage", "gbk", b"\x03" + "李四".encode("gbk"))
    write("codepage", "broken", b"\x04\xe5\xbc\x20\x81\xff")
    write("registry_file", "registry", "ZENTU-REGISTRY 1\n[HKCR\\Zentu.Patrol]\n@=Zentu.Patrol\n"
          "[HKCR\\Zentu.Patrol\\CLSID]\n@={12345678-1234-1234-1234-123456789ABC}\n"
          "; comment\n\n[HKCR\\CLSID\\{12345678-1234-1234-1234-123456789ABC}\\InProcServer32]\n"
          "@=/usr/lib/zentu/libzentu.so\nThreadingModel=Both\nNote=a\\\\b\\nc\n")
    for n, text in enumerate(["Provider=SQLite;Data Source=/tmp/zentu.db",
                              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\x.mdb;Mode=Read;",
                              'provider = "sqlite" ; DATA SOURCE="a;b.db";Persist Security Info=False',
                              "Provider=PostgreSQL;Host=127.0.0.1;Port=5432;Database=zentu;User ID=u;Password=p"]):
        write("connection_string", f"string-{n}", text)


def dates():
    for n, (unit, a, b) in enumerate([("d", "2026-03-05", "2026-03-06 00:01"), ("m", "3/5/2026", "12/31/2026 11:59 PM"),
                                      ("yyyy", "0100-01-01", "9999-12-31 23:59:59"), ("n", "08:07", "2026/3/5 8:7:9")]):
        i = Input().string(unit).string(a).string(b).number(5, -2**63, 2**63 - 1)
        write("jet_dates", f"dates-{n}", i.data())


def field_rules():
    for layout in range(9):
        i = Input().number(layout, 0, 8).bytes(bytes(range(64)))
        for _ in range(4):
            i.string("192.168.1.20").string("2026-03-05")
        write("field_rules", f"layout-{layout}", i.data())


def variant_coercion():
    for n, text in enumerate(["42", " -1.5E+3 ", "True", "4294967296", "abc"]):
        write("variant_coercion", f"text-{n}", Input().number(8, 0, 11).string(text).flag(n % 2).data())
    write("variant_coercion", "array", Input().number(10, 0, 11).number(2, 0, 3).number(3, 0, 9).number(7, 0, 9)
          .number(1, 0, 255).data())


def extraction_walker():
    header = b"smart.card.system".ljust(22, b"\x00")
    page = header + struct.pack(">HH", 1, 2) + struct.pack(">HH", 3, 4) + b"\xff\xff"
    for area in range(3):
        i = Input().number(area, 0, 2).string("ENMYXUPH087").bytes(page.ljust(283, b"\x00"))
        i.number(0, 0, 2**32 - 1).number(len(page), 0, 400).bytes(page).number(24, 0, 400).bytes(header + b"\xff\xff")
        write("extraction_walker", f"area-{area}", i.data())


def log_search():
    i = Input()
    for text, use, connective in [("ERROR", True, 1), ("ReadRecord:", True, 0), ("句", False, 1), ("", False, 1)]:
        i.string(text).flag(use).number(connective, 0, 1)
    i.flag(True).number(4, 1, 12)
    i.bytes("2026-03-05 08:00:00 ReadRecord: ERROR 数据库\nLINE 1 1023\nSELECT 0 0 8\r\nplain line\n"
            "2026-03-05 08:00:01 ERROR ReadRecord:\n".encode())
    write("log_search", "log", i.data())


if __name__ == "__main__":
    reply_decoding()
    simulator_frames()
    text_seeds()
    dates()
    field_rules()
    variant_coercion()
    extraction_walker()
    log_search()
    sys.exit(0)
