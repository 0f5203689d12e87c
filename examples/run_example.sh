#!/usr/bin/env bash
# Runs one example against a simulated controller, in a scratch folder of its own.
#
#   examples/run_example.sh udp|serial|udp+serial|none COMMAND [ARGS...]
#
#   udp         a zentu-simulator on 127.0.0.1 at a free UDP port; ZENTU_CONTROLLER=127.0.0.1:PORT
#               (ZENTU_SIMULATOR_UDP=HOST:PORT picks a fixed address instead)
#   serial      a zentu-simulator on a pseudo-terminal linked as COM1 in ZENTU_SERIAL_DIR
#   udp+serial  one simulated controller answering on both
#   none        no controller
#
# The simulator starts from examples/controller.json (a few access records). Before
# the command runs, a registry of its own (ZENTU_REGISTRY) gets libzentu.so
# registered, and ZENTU_RUNTIME, ZENTU_DB, PYTHONPATH and ZENTU_EXAMPLE_DIR (an
# empty folder for databases) are set. Everything started here is stopped and the
# scratch folder removed at the end (kept when ZENTU_KEEP_SCRATCH=1).
#
# Programs come from ZENTU_BUILD_DIR (default: build/ beside examples/); each can be
# named on its own: ZENTU_LIBRARY, ZENTU_RUNTIME, ZENTU_REGSVR, ZENTU_SIMULATOR, ZENTU_DB.
# The exit status is the command's, or 2 when the set-up fails.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${ZENTU_BUILD_DIR:-$root/build}

if [ $# -lt 2 ]; then
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
controller=$1
shift
case "$controller" in
  udp | serial | udp+serial | none) ;;
  *) echo "run_example: unknown controller kind '$controller' (udp, serial, udp+serial or none)" >&2; exit 2 ;;
esac

library=${ZENTU_LIBRARY:-$build/lib/libzentu.so}
regsvr=${ZENTU_REGSVR:-$build/bin/zentu-regsvr}
simulator=${ZENTU_SIMULATOR:-$build/bin/zentu-simulator}
export ZENTU_RUNTIME=${ZENTU_RUNTIME:-$build/lib/libzentu-runtime.so}
export ZENTU_DB=${ZENTU_DB:-$build/bin/zentu-db}
# Absolute paths: the examples may run in another folder.
library=$(realpath -m "$library") regsvr=$(realpath -m "$regsvr") simulator=$(realpath -m "$simulator")
ZENTU_RUNTIME=$(realpath -m "$ZENTU_RUNTIME") ZENTU_DB=$(realpath -m "$ZENTU_DB") build=$(realpath -m "$build")
for f in "$library" "$regsvr" "$simulator" "$ZENTU_RUNTIME" "$ZENTU_DB"; do
  if [ ! -e "$f" ]; then
    echo "run_example: $f is missing; build first (cmake --build $build)" >&2
    exit 2
  fi
done

mkdir -p "$build"
scratch=$(mktemp -d "$build/example-run.XXXXXX") || exit 2
sim_pid=""

cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  if [ "${ZENTU_KEEP_SCRATCH:-0}" = 1 ]; then
    echo "run_example: scratch folder kept: $scratch" >&2
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export ZENTU_REGISTRY=$scratch/registry
export ZENTU_SERIAL_DIR=$scratch/serial
export ZENTU_EXAMPLE_DIR=$scratch/data
export ZENTU_LOG=$scratch/zentu.log
export PYTHONPATH=$root/clients/python${PYTHONPATH:+:$PYTHONPATH}
mkdir -p "$ZENTU_SERIAL_DIR" "$ZENTU_EXAMPLE_DIR"

if ! "$regsvr" "$library" >"$scratch/regsvr.out" 2>&1; then
  echo "run_example: registering $library failed:" >&2
  cat "$scratch/regsvr.out" >&2
  exit 2
fi

# Starts the simulator and waits for the line that says it is ready.
start_simulator() {
  local ready=$1
  shift
  cp "$here/controller.json" "$scratch/controller.json"
  "$simulator" --state "$scratch/controller.json" "$@" >"$scratch/simulator.out" 2>"$scratch/simulator.err" &
  sim_pid=$!
  for _ in $(seq 1 100); do
    if grep -q "^$ready" "$scratch/simulator.out" 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "run_example: the simulator did not start:" >&2
  cat "$scratch/simulator.err" >&2
  exit 2
}

udp_address=${ZENTU_SIMULATOR_UDP:-127.0.0.1:0}
serial_args=(--serial --link-com 1 --serial-dir "$ZENTU_SERIAL_DIR")
case "$controller" in
  udp) start_simulator "udp: " --udp "$udp_address" ;;
  serial) start_simulator "link: " "${serial_args[@]}" ;;
  udp+serial) start_simulator "udp: " --udp "$udp_address" "${serial_args[@]}" ;;
esac
if grep -q '^udp: ' "$scratch/simulator.out" 2>/dev/null; then
  export ZENTU_CONTROLLER=$(sed -n 's/^udp: //p' "$scratch/simulator.out")
  echo "run_example: simulated controller on UDP $ZENTU_CONTROLLER"
fi
if grep -q '^link: ' "$scratch/simulator.out" 2>/dev/null; then
  echo "run_example: simulated controller on COM1 ($(sed -n 's/^serial: //p' "$scratch/simulator.out"))"
fi

"$@"
status=$?
if [ $status -ne 0 ] && [ -s "$ZENTU_LOG" ]; then
  echo "run_example: diagnostics of the run:" >&2
  cat "$ZENTU_LOG" >&2
fi
exit $status
