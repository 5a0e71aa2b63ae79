#!/usr/bin/env bash
# Sets up the machine if needed, builds everything and runs every test headless:
# unit and widget tests (offscreen), then the fuzz targets for a bounded time
# (clang, AddressSanitizer and UndefinedBehaviorSanitizer). Ends with CTest's summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# The fuzz targets are built by clang in a build of their own.
fuzz="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  $(command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
ninja -C "$fuzz"

LIRENNA_CMAKE_ARGS="-DLIRENNA_FUZZ_BIN_DIR=$fuzz/bin -DLIRENNA_FUZZ_SECONDS=${LIRENNA_FUZZ_SECONDS:-40}" \
  bash "$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j "$jobs" "$@"
