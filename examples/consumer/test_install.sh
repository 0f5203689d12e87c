#!/usr/bin/env bash
# Zentu as a user installs it, tested outside the tree:
#   examples/consumer/test_install.sh [BUILD_DIR]
# installs BUILD_DIR (default build/) into a temporary prefix, builds this folder's
# consumer against it twice (CMake package, then pkg-config), registers the
# installed server library into a scratch registry with the installed zentu-regsvr,
# runs both consumers against the installed simulator, checks the errors for a
# missing registry, a moved library and the system-wide file, then pip-installs the
# Python package into a fresh virtual environment and runs a short script with it.
# Everything lives in one temporary folder, removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/zentu-install.XXXXXX")
sim_pid=""

cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { echo "--- $*"; }
fail() { echo "test_install: $*" >&2; exit 1; }
# expect_failure TEXT COMMAND...: the command fails and its error output holds TEXT.
expect_failure() {
  local text=$1
  shift
  if "$@" >"$work/out" 2>&1; then fail "$* succeeded; expected a failure naming $text"; fi
  grep -qF -- "$text" "$work/out" || { cat "$work/out" >&2; fail "the error of $* does not name $text"; }
}

step "cmake --install $build --prefix $work/prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
pc=$(find "$prefix" -name zentu.pc)
[ -n "$pc" ] || fail "no zentu.pc installed"
libdir=$(dirname "$(dirname "$pc")")
for f in "$libdir/libzentu-runtime.so.0" "$libdir/libzentu-runtime.so" "$libdir/zentu/libzentu.so" \
         "$prefix/include/zentu/runtime.h" "$prefix/include/zentu/client.h" "$prefix/include/zentu/version.h" \
         "$libdir/cmake/Zentu/ZentuConfig.cmake" "$prefix/bin/zentu-regsvr" "$prefix/bin/zentu-simulator" \
         "$prefix/share/man/man1/zentu-regsvr.1" "$prefix/share/man/man5/zentu-registry.5"; do
  [ -e "$f" ] || fail "$f was not installed"
done
soname=$(objdump -p "$libdir/libzentu-runtime.so.0" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libzentu-runtime.so.0 ] || fail "the runtime's SONAME is '$soname'"
# The public headers stand alone: each compiles by itself from the prefix, the
# C interface as C too.
for header in "$prefix"/include/zentu/*.h; do
  echo "#include <zentu/$(basename "$header")>" |
    c++ -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - || fail "$header does not compile alone"
done
echo '#include <zentu/runtime.h>' | cc -fsyntax-only -I"$prefix/include" -x c - ||
  fail "zentu/runtime.h is not C"

step "consumer with find_package(Zentu)"
cmake -S "$here" -B "$work/by-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/by-cmake.log"
cmake --build "$work/by-cmake" >>"$work/by-cmake.log"
step "consumer with pkg-config zentu"
PKG_CONFIG_PATH=$libdir/pkgconfig cmake -S "$here" -B "$work/by-pkg-config" -G Ninja -DUSE_PKG_CONFIG=ON \
  >"$work/by-pkg-config.log"
cmake --build "$work/by-pkg-config" >>"$work/by-pkg-config.log"
[ "$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion zentu)" = "$(cat "$root/VERSION")" ] ||
  fail "zentu.pc carries another version than VERSION"

step "register the installed server with the installed zentu-regsvr"
export ZENTU_REGISTRY=$work/registry ZENTU_SYSTEM_REGISTRY=$work/etc/zentu/registry
unset ZENTU_RUNTIME
"$prefix/bin/zentu-regsvr" "$libdir/zentu/libzentu.so"
grep -qF "$libdir/zentu/libzentu.so" "$ZENTU_REGISTRY" || fail "the registry does not name the installed server"

step "installed simulator"
: >"$work/simulator.out"
"$prefix/bin/zentu-simulator" --udp 127.0.0.1:0 >"$work/simulator.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^udp: ' "$work/simulator.out" && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/simulator.out" >&2; fail "the simulator ended"; }
  sleep 0.1
done
port=$(sed -n 's/^udp: 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/simulator.out")
[ -n "$port" ] || fail "the simulator did not say its port"

# The pkg-config build carries no run path: the loader finds the runtime here.
export LD_LIBRARY_PATH=$libdir
for consumer in "$work/by-cmake/zentu-consumer" "$work/by-pkg-config/zentu-consumer"; do
  step "run $consumer"
  "$consumer" 127.0.0.1 "$port" | tee "$work/consumer.out"
  grep -q "^controller 10001: version" "$work/consumer.out" || fail "$consumer did not read the controller"
done
consumer=$work/by-cmake/zentu-consumer

step "errors name the files"
# No registry file anywhere: both files named, each marked missing.
ZENTU_REGISTRY=$work/nowhere expect_failure "$work/nowhere (no such file) or $ZENTU_SYSTEM_REGISTRY (no such file)" \
  "$consumer" 127.0.0.1 "$port"
# A registered library that moved away: the library and the registry file named.
mkdir "$work/moved"
cp "$libdir/zentu/libzentu.so" "$work/moved/"
ZENTU_REGISTRY=$work/moved-registry "$prefix/bin/zentu-regsvr" "$work/moved/libzentu.so" >/dev/null
rm "$work/moved/libzentu.so"
ZENTU_REGISTRY=$work/moved-registry expect_failure "cannot load $work/moved/libzentu.so (registered in $work/moved-registry)" \
  "$consumer" 127.0.0.1 "$port"
# The system-wide file, written with --system, serves a user without a registry.
"$prefix/bin/zentu-regsvr" --system "$libdir/zentu/libzentu.so" >/dev/null
[ -f "$ZENTU_SYSTEM_REGISTRY" ] || fail "zentu-regsvr --system did not write $ZENTU_SYSTEM_REGISTRY"
ZENTU_REGISTRY=$work/nowhere "$consumer" 127.0.0.1 "$port" >/dev/null || fail "the system-wide registry was not read"

step "pip install into a fresh virtual environment"
# Debian's interpreter: the wheels below are built for it.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" -m venv "$work/venv"
# A copy, so that the build leaves nothing in the tree; -L turns the VERSION link into a file.
cp -rL "$root/clients/python" "$work/python-src"
# Offline: the build requirements come from the wheels Debian ships.
"$work/venv/bin/pip" install -q --no-index --find-links /usr/share/python-wheels "$work/python-src"
cd "$work"
"$work/venv/bin/python" - "$port" "$(cat "$root/VERSION")" <<'PY'
import sys
import zentu

port, version = int(sys.argv[1]), sys.argv[2]
assert zentu.__file__.startswith(sys.prefix), zentu.__file__  # the installed package, not the tree's
assert zentu.__version__ == version, (zentu.__version__, version)
dev = zentu.CreateObject("Zentu.AccessControl.Udp")
assert dev.Connect("127.0.0.1", port, "127.0.0.1", 0)
print("python: zentu %s, controller version %d" % (zentu.__version__, dev.ReadVersion(10001)))
assert dev.ReadVersion(10001) >= 0
dev.Close()
PY
echo "test_install: passed"
