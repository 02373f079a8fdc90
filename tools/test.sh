#!/usr/bin/env bash
# The one test command: set up the machine when needed, build, run every test.
#   bash tools/test.sh            (build folder: build/)
#   BUILD_DIR=out bash tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export CORVANE_DEPS=${CORVANE_DEPS:-/var/cache/corvane-deps}

bash tools/setup.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCORVANE_DEPS="$CORVANE_DEPS"
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
