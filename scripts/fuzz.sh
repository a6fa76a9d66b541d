#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for a bounded time, starting from
# its committed seed corpus. A crash, a sanitizer report or an input that runs
# longer than 5 s fails the run; the input is kept in build-fuzz/findings/.
#   bash scripts/fuzz.sh [seconds per target, default 60]
# VELDT_FUZZ_SEED fixes libFuzzer's seed, so that a run (CI's) can be repeated;
# unset, each run explores from a seed of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
bash scripts/setup.sh --fuzz
build=${VELDT_BUILD_DIR:-build-fuzz}
targets=(StateChunkFuzzer SettingsFileFuzzer ParameterTextFuzzer)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDT_FUZZ=ON -DVELDT_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
    # The corpus the run grows stays in the build folder, out of git.
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    echo "== $target: $seconds s"
    log=$build/findings/$target.log
    status=0
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -seed="${VELDT_FUZZ_SEED:-0}" -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" > "$log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|SUMMARY|==[0-9]+==ERROR)' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "$target failed (exit $status); the input is in $findings/, the log in $log" >&2
        exit 1
    fi
done
