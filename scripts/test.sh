#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite.
#   bash scripts/test.sh              Release build in build/
#   bash scripts/test.sh --sanitize   address and undefined-behaviour sanitizers in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

if [ "${1:-}" = "--sanitize" ]; then
    build=${VELDT_BUILD_DIR:-build-asan}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDT_SANITIZE=ON -DVELDT_BUILD_BENCH=OFF
else
    build=${VELDT_BUILD_DIR:-build}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi

cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
