#!/usr/bin/env bash
# Tests of the Windows build under Wine, in a throwaway Wine prefix:
#   wine_suite.sh WINDOWS-BUILD LINUX-BUILD
# 1. the portable unit tests, cross-built, through ctest (Wine runs them);
# 2. regsvr32 and regsvr32 /u, the registry read back with `wine reg query`;
# 3. VBScript and JScript clients of zentu.dll: every class, a controller
#    conversation with the Linux zentu-simulator over UDP on 127.0.0.1 and over
#    a pseudo-terminal registered as COM1, synchronisation jobs, an attendance
#    run and a patrol run on a database made by the Linux zentu-db;
# 4. the same conversation and jobs through the Linux build, and the results
#    of both compared.
# Wine's cscript exits with 0 even when a script dies, so each script ends
# with a line "N passed, M failed" and a step passes only when that line
# says 0 failed. No serial port of the prefix reaches a real device.
set -euo pipefail
# Runs in a mount namespace of its own in which every serial device of the
# machine is /dev/null, so that nothing Wine maps to a COM port can reach one.
if [ -z "${ZENTU_WINE_PRIVATE_DEVICES:-}" ]; then
  export ZENTU_WINE_PRIVATE_DEVICES=1
  if [ "$(id -u)" -eq 0 ]; then exec unshare --mount --propagation private "$0" "$@"; fi
  exec unshare --user --map-root-user --mount "$0" "$@"
fi
for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA*; do
  [ -e "$device" ] || continue
  mount --bind /dev/null "$device"
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
win=$(realpath "$1")
linux=$(realpath "$2")
dll="$win/bin/zentu.dll"

work=$(mktemp -d /tmp/zentu-wine-XXXXXX)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
simulators=()
stop_simulators() {
  for pid in "${simulators[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  simulators=()
}
cleanup() {
  stop_simulators
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
winpath() { winepath -w "$1" 2>/dev/null; }
# Registry output of Wine's reg.exe, without carriage returns.
reg_query() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }

# A fresh prefix. Wine maps COM ports to the machine's /dev/ttyS* (here all
# /dev/null); COM1 is pointed at the simulator's terminal later.
wineboot_start=$SECONDS
wine wineboot --init >/dev/null 2>&1
restart_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; wineserver -p; wine wineboot >/dev/null 2>&1; }
restart_wine
# Every COM port must lead to /dev/null (major 1, minor 3) or to a pseudo-terminal.
safe_ports() {
  local link target
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    target=$(readlink -f "$link")
    case "$target" in /dev/pts/*) continue ;; esac
    [ "$(stat -L -c '%t:%T' "$target" 2>/dev/null)" = "1:3" ] || { echo "$link leads to $target" >&2; return 1; }
  done
}
if ! safe_ports; then
  echo "wine_suite: a COM port of the prefix reaches a real device; stopping" >&2
  exit 1
fi
echo "wine prefix ready in $((SECONDS - wineboot_start)) s"

# 1. Portable unit tests.
if ctest --test-dir "$win" -j2 --output-on-failure --timeout 300; then pass "unit tests under Wine"; else fail "unit tests under Wine"; fi

# 2. Registration.
progids=(Zentu.AccessControl.Com Zentu.AccessControl.ComDb Zentu.AccessControl.Udp Zentu.AccessControl.UdpDb
         Zentu.AccessControl.Controller Zentu.AccessControl.Door Zentu.AccessControl.Employee
         Zentu.AccessControl.Holiday Zentu.AccessControl.Permissions Zentu.AccessControl.Record
         Zentu.AccessControl.TimeScale Zentu.Attendance Zentu.DateTime Zentu.DateTimeWeek Zentu.Patrol)
default_of() { reg_query "$1" /ve | sed -n 's/^ *(Default) *REG_SZ *//p'; }
check_registered() {
  local ok=0 dllw progid clsid values
  dllw=$(winpath "$dll")
  for progid in "${progids[@]}"; do
    clsid=$(default_of "HKCR\\$progid\\CLSID")
    [ "$(default_of "HKCR\\$progid")" = "$progid" ] || { echo "  $progid: default value"; ok=1; }
    [[ "$clsid" =~ ^\{[0-9A-F-]{36}\}$ ]] || { echo "  $progid: CLSID '$clsid'"; ok=1; continue; }
    [ "$(default_of "HKCR\\CLSID\\$clsid")" = "$progid" ] || { echo "  $clsid: default value"; ok=1; }
    [ "$(default_of "HKCR\\CLSID\\$clsid\\ProgID")" = "$progid" ] || { echo "  $clsid\\ProgID"; ok=1; }
    [ "$(default_of "HKCR\\CLSID\\$clsid\\InProcServer32")" = "$dllw" ] || { echo "  $clsid\\InProcServer32"; ok=1; }
    # Only the default value: no threading model.
    values=$(reg_query "HKCR\\CLSID\\$clsid\\InProcServer32" | grep -c 'REG_' || true)
    [ "$values" = 1 ] || { echo "  $clsid\\InProcServer32 holds $values values"; ok=1; }
  done
  return $ok
}
check_unregistered() {
  local ok=0 progid
  for progid in "${progids[@]}"; do
    if wine reg query "HKCR\\$progid" >/dev/null 2>&1; then echo "  $progid is still registered"; ok=1; fi
  done
  return $ok
}
dllw=$(winpath "$dll")
wine regsvr32 /s "$dllw" && wine regsvr32 /s "$dllw" && check_registered \
  && pass "regsvr32 twice writes the entries once" || fail "regsvr32"
CLSID_ONE=$(default_of 'HKCR\Zentu.DateTime\CLSID')
wine regsvr32 /u /s "$dllw" && check_unregistered && ! wine reg query "HKCR\\CLSID\\$CLSID_ONE" >/dev/null 2>&1 \
  && pass "regsvr32 /u removes every entry" || fail "regsvr32 /u"
wine regsvr32 /s "$dllw" && check_registered && pass "registered again for the scripts" || fail "registering again"

# 3. and 4. Scripts.
run_script() {  # run_script NAME SCRIPT ARGS...: passes when the last line reports no failure
  local name=$1 script=$2 log="$work/$1.log"
  shift 2
  wine cscript //nologo "$(winpath "$script")" "$@" >"$log" 2>&1 || true
  tr -d '\r' <"$log" >"$log.txt"
  local last
  last=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log.txt" | tail -1 || true)
  if [[ "$last" =~ ^([0-9]+)\ passed,\ 0\ failed$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
    pass "$name: $last"
  else
    fail "$name: ${last:-no result line}"
    sed 's/^/  /' "$log.txt" | tail -30
  fi
}
run_script objects.vbs "$here/objects.vbs"
run_script objects.js "$here/objects.js"

simulator="$linux/bin/zentu-simulator"
start_simulator() {  # start_simulator STATE-FILE ARGS...: waits for its address lines
  local state=$1 out="$work/sim-$RANDOM.out"
  shift
  cp "$root/examples/controller.json" "$state"
  "$simulator" --state "$state" "$@" >"$out" 2>&1 &
  simulators+=($!)
  for _ in $(seq 100); do
    grep -q '^udp: \|^serial: ' "$out" && { sleep 0.2; cat "$out"; return 0; }
    sleep 0.1
  done
  echo "the simulator did not start" >&2
  return 1
}

# The Linux build's side: libzentu.so through the Python client.
export ZENTU_REGISTRY="$work/registry" PYTHONPATH="$root/clients/python" ZENTU_RUNTIME="$linux/lib/libzentu-runtime.so"
"$linux/bin/zentu-regsvr" "$linux/lib/libzentu.so" >/dev/null
export ZENTU_SERIAL_DIR="$work/serial"
mkdir -p "$ZENTU_SERIAL_DIR"

compare() {  # compare WHAT WINDOWS-FILE LINUX-FILE
  if diff -u "$3" "$2" >"$work/diff" && [ -s "$2" ]; then pass "$1: the same as the Linux build"; else
    fail "$1 differs from the Linux build"; sed 's/^/  /' "$work/diff" | head -30; fi
}

# UDP conversation.
start_simulator "$work/udp-win.json" --udp 127.0.0.1:0 >"$work/sim.addr"
port=$(sed -n 's/^udp: 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.addr")
run_script controller-udp.vbs "$here/controller.vbs" udp 127.0.0.1 "$port"
grep '^= ' "$work/controller-udp.vbs.log.txt" >"$work/udp-win.txt" || true
stop_simulators
start_simulator "$work/udp-linux.json" --udp 127.0.0.1:0 >"$work/sim.addr"
port=$(sed -n 's/^udp: 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.addr")
python3 "$here/controller.py" udp 127.0.0.1 "$port" >"$work/udp-linux.txt" 2>&1 || true
stop_simulators
compare "the UDP conversation" "$work/udp-win.txt" "$work/udp-linux.txt"

# Serial conversation: COM1 of the prefix is the simulator's pseudo-terminal.
start_simulator "$work/com-win.json" --serial >"$work/sim.addr"
pty=$(sed -n 's/^serial: //p' "$work/sim.addr")
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null 2>&1
restart_wine
safe_ports || { echo "wine_suite: a COM port reaches a real device; stopping" >&2; exit 1; }
run_script controller-com.vbs "$here/controller.vbs" com 0
grep '^= ' "$work/controller-com.vbs.log.txt" >"$work/com-win.txt" || true
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "" /f >/dev/null 2>&1
restart_wine
stop_simulators
start_simulator "$work/com-linux.json" --serial --link-com 1 --serial-dir "$ZENTU_SERIAL_DIR" >"$work/sim.addr"
python3 "$here/controller.py" com 0 >"$work/com-linux.txt" 2>&1 || true
stop_simulators
# The port listings differ by platform (the registry against the link folder).
sed -i '/^= ports /d' "$work/com-win.txt" "$work/com-linux.txt"
compare "the serial conversation" "$work/com-win.txt" "$work/com-linux.txt"
grep -q '^= ports COM1,' "$work/controller-com.vbs.log.txt" && pass "GetAvailablePorts lists COM1 from SERIALCOMM" \
  || fail "GetAvailablePorts: $(grep '^= ports' "$work/controller-com.vbs.log.txt")"

# Jobs on two databases made alike by the Linux zentu-db.
# The controller and the engine's own end (port 8839) on 127.0.0.2, clear of
# other programs that use 127.0.0.1.
for side in win linux; do
  "$linux/bin/zentu-db" init "$work/jobs-$side.db" --sample 30 --punches >/dev/null
  "$linux/bin/zentu-db" sql "$work/jobs-$side.db" \
    "update MJ_HARDWARE_MJKZQCS set client_ip='127.0.0.2', server_ip='127.0.0.2' where coding=10001" >/dev/null
done
start_simulator "$work/jobs-win.json" --udp 127.0.0.2:4000 >/dev/null
run_script jobs.vbs "$here/jobs.vbs" "Provider=SQLite;Data Source=$(winpath "$work/jobs-win.db")"
stop_simulators
start_simulator "$work/jobs-linux.json" --udp 127.0.0.2:4000 >/dev/null
python3 "$here/jobs.py" "Provider=SQLite;Data Source=$work/jobs-linux.db" || fail "jobs.py on Linux"
stop_simulators
dump() {  # the tables the jobs write, without the columns that hold the time of the run
  local db=$1
  for query in \
    "select coding,add1,dele1,add2,dele2,add3,dele3,add4,dele4,add5,dele5,add6,dele6 from MJ_HARDWARE_MJKZQCS order by coding" \
    "select gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz from MJ_RECORD_SKSJ order by date_time,card" \
    "select * from KAOQ_DATA order by 1,2,3" \
    "select * from kaoq_result order by gzbhid,stime" \
    "select gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result from XJ_RESULT order by gzbhid,begindate,begintime"; do
    "$linux/bin/zentu-db" sql "$db" "$query"
  done
}
dump "$work/jobs-win.db" >"$work/jobs-win.txt"
dump "$work/jobs-linux.db" >"$work/jobs-linux.txt"
compare "the database after the jobs" "$work/jobs-win.txt" "$work/jobs-linux.txt"
# The VBScript examples, as written.
run_example() {  # run_example SCRIPT ARGS...: passes when the script's last line is OK
  local name=$1 log="$work/example-$1.log"
  shift
  wine cscript //nologo "$(winpath "$root/examples/vbscript/$name")" "$@" 2>&1 | tr -d '\r' >"$log" || true
  if [ "$(tail -1 "$log")" = OK ]; then pass "examples/vbscript/$name"; else
    fail "examples/vbscript/$name"; sed 's/^/  /' "$log" | tail -20; fi
}
start_simulator "$work/example.json" --udp 127.0.0.1:0 >"$work/sim.addr"
port=$(sed -n 's/^udp: 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.addr")
run_example device.vbs 127.0.0.1 "$port"
stop_simulators
"$linux/bin/zentu-db" init "$work/example.db" --sample 30 --punches >/dev/null
run_example attendance_patrol.vbs "Provider=SQLite;Data Source=$(winpath "$work/example.db")"

# ZENTU_WINE_KEEP=DIR keeps the compared results and the script logs.
if [ -n "${ZENTU_WINE_KEEP:-}" ]; then mkdir -p "$ZENTU_WINE_KEEP" && cp "$work"/*.txt "$work"/*.log "$ZENTU_WINE_KEEP/" 2>/dev/null || true; fi

if [ "$failures" -eq 0 ]; then
  echo "wine_suite: every step passed"
else
  echo "wine_suite: $failures step(s) failed"
  exit 1
fi
