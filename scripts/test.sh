#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite.
#   bash scripts/test.sh              Release build in build/
#   bash scripts/test.sh --sanitize   address and undefined-behaviour sanitizers in build-asan/
#   bash scripts/test.sh --i386       the 32-bit x86 library, host and tests in build-i386/
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    --sanitize)
        bash scripts/setup.sh
        build=${VELDT_BUILD_DIR:-build-asan}
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDT_SANITIZE=ON -DVELDT_BUILD_BENCH=OFF
        ;;
    --i386)
        bash scripts/setup.sh --i386
        build=${VELDT_BUILD_DIR:-build-i386}
        cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DCMAKE_BUILD_TYPE=Release -DVELDT_BUILD_BENCH=OFF
        ;;
    "")
        bash scripts/setup.sh
        build=${VELDT_BUILD_DIR:-build}
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
        ;;
    *)
        echo "usage: bash scripts/test.sh [--sanitize | --i386]" >&2
        exit 2
        ;;
esac

cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
