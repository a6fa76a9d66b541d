#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite.
#   bash scripts/test.sh              Release build in build/
#   bash scripts/test.sh --sanitize   address and undefined-behaviour sanitizers in build-asan/
#   bash scripts/test.sh --i386       the 32-bit x86 library, host and tests in build-i386/
#   bash scripts/test.sh --tsan       the processor tests under the thread sanitizer in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()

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
    --tsan)
        bash scripts/setup.sh
        build=${VELDT_BUILD_DIR:-build-tsan}
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDT_TSAN=ON -DVELDT_BUILD_BENCH=OFF
        # Only the processor's tests: host threads meet there, not in the rest.
        targets=(--target processor_spine_tests processor_product_tests processor_thread_tests)
        export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
        ;;
    "")
        bash scripts/setup.sh
        build=${VELDT_BUILD_DIR:-build}
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
        ;;
    *)
        echo "usage: bash scripts/test.sh [--sanitize | --i386 | --tsan]" >&2
        exit 2
        ;;
esac

cmake --build "$build" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
