"""What the examples share: where things are and a sample database.

Environment (every variable has a default, so the examples also run by hand):
  ZENTU_CONTROLLER   HOST:PORT of a controller on UDP (default 127.0.0.1:4000)
  ZENTU_DB           the zentu-db program (default: build/bin/zentu-db of this checkout)
  ZENTU_EXAMPLE_DIR  folder for the databases the examples create (default: a new
                     temporary folder)
The runtime itself reads ZENTU_RUNTIME (libzentu-runtime.so) and ZENTU_REGISTRY.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class ExampleFailed(Exception):
    pass


def controller():
    """(host, port) of the UDP controller."""
    host, _, port = os.environ.get("ZENTU_CONTROLLER", "127.0.0.1:4000").rpartition(":")
    return host, int(port)


def work_dir():
    path = os.environ.get("ZENTU_EXAMPLE_DIR") or tempfile.mkdtemp(prefix="zentu-example-")
    os.makedirs(path, exist_ok=True)
    return path


def sample_database(name, employees=30, punches=False):
    """Creates a fresh sample management database; returns (path, connection string)."""
    path = os.path.join(work_dir(), name)
    if os.path.exists(path):
        os.remove(path)
    tool = os.environ.get("ZENTU_DB") or os.path.join(ROOT, "build", "bin", "zentu-db")
    args = [tool, "init", path, "--sample", str(employees)] + (["--punches"] if punches else [])
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        raise ExampleFailed(f"zentu-db init failed: {done.stderr.strip()}")
    print(f"sample database {path} ({employees} employees)")
    return path, f"Provider=SQLite;Data Source={path}"


def run(main):
    """Runs main(); exit status 0 on success, 1 with a message on failure."""
    try:
        main()
    except ExampleFailed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("OK")
