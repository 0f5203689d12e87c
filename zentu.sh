#!/usr/bin/env bash
# Zentu's front door.
#   ./zentu.sh test [--sanitize]   install what is needed, build, run every test
#   ./zentu.sh test --tsan         the threaded modules' and the Python client's tests
#                                  under ThreadSanitizer, built into build-tsan/
#   ./zentu.sh demo [--quick]      install, build, and run the end-to-end demonstration
#   ./zentu.sh build [--sanitize]  install and build only
#   ./zentu.sh setup               install the Debian packages only
#   ./zentu.sh package             build the Debian packages into out/packages/, run lintian
#   ./zentu.sh fuzz [TARGET|all] [SECONDS]   build the fuzz targets (clang) and run
#                                  each for SECONDS (default 20); see fuzz/README.md
#   ./zentu.sh soak [--scale X] [--kills N] [...]   faults and kills against the
#                                  engines; soak/README.md
#   ./zentu.sh build --windows     cross-build zentu.dll and the portable tests into build-win/
#   ./zentu.sh test --windows      and test them under Wine (platform/com/tests/wine_suite.sh)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(cmake ninja-build g++ pkg-config libsqlite3-dev libpq-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev fonts-wqy-microhei python3 locales)
# What packaging and the installation test need besides.
PACKAGING=(debhelper dh-python lintian python3-venv python3-wheel-whl)
# The Windows build: the cross compiler, Wine to run what it makes, GoogleTest's
# sources, and what makes the SQLite amalgamation from Debian's source package.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev tcl make)

# The fuzz targets build with Debian's clang and its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# setup [PACKAGE...]: install the packages named (default: the build's) that are missing.
setup() {
  local missing=() wanted=("$@")
  [ $# -gt 0 ] || wanted=("${PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "zentu: installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# build [--sanitize] [TARGET...]: configure and build everything, or only the targets named.
build() {
  local dir=build flags=()
  if [ "${1:-}" = "--sanitize" ]; then
    dir=build-sanitize
    flags=(-DZENTU_SANITIZE=ON -DZENTU_BUILD_BENCH=OFF)
    shift
  fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  cmake --build "$ROOT/$dir" -j2 "${targets[@]}"
  BUILD_DIR="$ROOT/$dir"
}

# The Debian packages, from debian/ with debhelper and the CMake build; the
# changelog entry is written from VERSION, the project's one version.
package() {
  local version
  version=$(cat "$ROOT/VERSION")
  {
    printf 'zentu (%s) unstable; urgency=medium\n\n  * Zentu %s.\n\n' "$version" "$version"
    printf ' -- Zentu developers <dev@zentu.invalid>  %s\n' "$(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}")"
  } > "$ROOT/debian/changelog"
  mkdir -p "$ROOT/out/packages"
  echo "zentu: building the Debian packages (log: out/package-build.log)"
  if ! DEB_BUILD_OPTIONS="parallel=2 nocheck noddebs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b \
       > "$ROOT/out/package-build.log" 2>&1; then
    tail -40 "$ROOT/out/package-build.log"
    echo "zentu: the package build failed (whole log: out/package-build.log)" >&2
    exit 1
  fi
  # dpkg-buildpackage leaves its results beside the source folder.
  rm -f "$ROOT"/out/packages/*
  mv ../zentu_"$version"_*.buildinfo ../zentu_"$version"_*.changes \
     ../*_"$version"_*.deb "$ROOT/out/packages/"
  echo "zentu: packages in out/packages:"
  ls "$ROOT/out/packages"
  echo "zentu: lintian says:"
  lintian -I --tag-display-limit 0 "$ROOT"/out/packages/*.changes || true
}

# The modules that run worker threads (test labels: their folders) and what
# their tests and the Python client's start by path.
TSAN_MODULES='^(sync|attendance|patrol|device|platform/runtime|platform/common|server)$'
TSAN_TARGETS=(zentu_tests_sync zentu_tests_attendance zentu_tests_patrol zentu_tests_device
              zentu_tests_platform_runtime zentu_tests_platform_common zentu_tests_server
              zentu zentu-runtime zentu-testserver zentu-regsvr zentu-db zentu-simulator)

# test_tsan: builds into build-tsan/ only what those tests need (no Qt tools, no
# benchmarks) and runs them; any report fails its test. The Python client's
# tests run in Debian's interpreter (the python3 package setup installs) with
# the ThreadSanitizer runtime preloaded; other builds of Python, such as a
# pyenv one found first on PATH, may crash with it preloaded.
test_tsan() {
  cmake -S "$ROOT" -B "$ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTU_TSAN=ON \
        -DZENTU_BUILD_TOOLS=OFF -DZENTU_BUILD_BENCH=OFF -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  cmake --build "$ROOT/build-tsan" -j2 --target "${TSAN_TARGETS[@]}"
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
  ctest --test-dir "$ROOT/build-tsan" -j2 --output-on-failure --timeout 300 -L "$TSAN_MODULES"
  ctest --test-dir "$ROOT/build-tsan" --output-on-failure --timeout 300 -R '^python_client_test$'
}

# build_windows [TARGET...]: the cross build into build-win/.
build_windows() {
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake -S "$ROOT" -B "$ROOT/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/windows/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$ROOT/build-win" -j2 "${targets[@]}"
}

cmd=${1:-help}
shift || true
if [ "${1:-}" = "--windows" ]; then
  shift
  case "$cmd" in
    build) setup; setup "${WINDOWS_PACKAGES[@]}"; build_windows "$@" ;;
    test)
      setup
      setup "${WINDOWS_PACKAGES[@]}"
      # The Linux side of the tests: the simulator, the database tool, and the
      # Linux library that the Windows results are compared with.
      build zentu zentu-runtime zentu-regsvr zentu-db zentu-simulator
      build_windows
      exec "$ROOT/platform/com/tests/wine_suite.sh" "$ROOT/build-win" "$ROOT/build"
      ;;
    *) echo "zentu: --windows goes with build or test" >&2; exit 2 ;;
  esac
  exit 0
fi
case "$cmd" in
  setup) setup ;;
  package) setup; setup "${PACKAGING[@]}"; package ;;
  build) setup; build "$@" ;;  # also: build [--sanitize] TARGET...
  test)
    setup
    if [ "${1:-}" = "--tsan" ]; then
      test_tsan
      exit
    fi
    build "$@"
    export QT_QPA_PLATFORM=offscreen
    if [ "${1:-}" = "--sanitize" ]; then
      export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    fi
    ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure --timeout 300
    ;;
  fuzz)
    setup
    setup "${FUZZ_PACKAGES[@]}"
    target=${1:-all}
    seconds=${2:-20}
    cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTU_FUZZ=ON \
          -DZENTU_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    if [ "$target" = all ]; then
      cmake --build "$ROOT/build-fuzz" -j2 --target zentu_fuzzers
    else
      cmake --build "$ROOT/build-fuzz" -j2 --target "$target"
    fi
    exec "$ROOT/fuzz/run.sh" "$ROOT/build-fuzz" "$target" "$seconds"
    ;;
  soak)
    setup
    build zentu zentu-runtime zentu-regsvr zentu-db zentu-simulator
    exec python3 "$ROOT/soak/soak.py" --build "$BUILD_DIR" "$@"
    ;;
  demo)
    setup
    echo "zentu: building the library, the runtime and the tools the demonstration uses"
    mkdir -p "$ROOT/out"
    if ! build zentu zentu-runtime zentu-regsvr zentu-db zentu-simulator > "$ROOT/out/demo-build.log" 2>&1; then
      tail -40 "$ROOT/out/demo-build.log"
      echo "zentu: the build failed (whole log: out/demo-build.log)" >&2
      exit 1
    fi
    exec python3 "$ROOT/examples/demo/demo.py" --build "$BUILD_DIR" "$@"
    ;;
  *)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    [ "$cmd" = help ] || exit 2
    ;;
esac
