"""The demonstration's own look into the database: Python's sqlite3 for a file,
psql for a PostgreSQL server (the standard library has no client for it). Both
give the few things the demonstration reads with: execute(sql, params) with
'?' placeholders, fetchone, fetchall, iteration and the column names."""
import csv
import io
import re
import sqlite3
import subprocess

NULL_MARK = "\x01null\x01"


def is_server(target):
    return target.startswith(("postgresql://", "postgres://")) or "provider=postgresql" in target.lower()


def connect(target):
    """A database file path or a PostgreSQL URI."""
    return ServerDatabase(target) if is_server(target) else sqlite3.connect(target)


def _literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        return repr(value)
    return "'" + str(value).replace("'", "''") + "'"


def _value(text):
    """psql gives text; numbers come back as numbers, as sqlite3 gives them."""
    if text == NULL_MARK:
        return None
    if re.fullmatch(r"-?\d+", text):
        return int(text)
    if re.fullmatch(r"-?\d+\.\d*(e[-+]?\d+)?", text):
        return float(text)
    return text


class _Cursor:
    def __init__(self, names, rows):
        self.description = [(n, None, None, None, None, None, None) for n in names]
        self._rows = rows

    def fetchone(self):
        return self._rows[0] if self._rows else None

    def fetchall(self):
        return list(self._rows)

    def __iter__(self):
        return iter(self._rows)


class ServerDatabase:
    def __init__(self, url):
        self.url = url

    def execute(self, sql, params=()):
        parts = sql.split("?")
        if len(parts) - 1 != len(params):
            raise ValueError(f"{len(params)} values for {len(parts) - 1} placeholders")
        text = parts[0] + "".join(_literal(p) + rest for p, rest in zip(params, parts[1:]))
        done = subprocess.run(["psql", "-X", "-q", "--csv", "-v", "ON_ERROR_STOP=1", "-P", f"null={NULL_MARK}",
                               "-d", self.url, "-c", text], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"psql: {done.stderr.strip()} ({text})")
        rows = list(csv.reader(io.StringIO(done.stdout)))
        names = rows[0] if rows else []
        return _Cursor(names, [tuple(_value(v) for v in row) for row in rows[1:]])

    def commit(self):
        pass  # every statement commits on its own

    def close(self):
        pass
