#!/usr/bin/env bash
# Runs a command under a private X server, so that GUI tests need no display of
# their own and never draw on the user's. Without Xvfb it falls back to the
# caller's DISPLAY.
#
# The servers keep to display numbers from 100 up: a JUCE library loaded
# without DISPLAY connects to :0 by itself, and a test of that kind running in
# parallel must not find one of these there and lose it when it stops.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    [ -n "${DISPLAY:-}" ] || { echo "with-display: neither Xvfb nor DISPLAY" >&2; exit 1; }
    exec "$@"
fi

server=
trap '[ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }' EXIT

start=$((100 + RANDOM % 400))
for ((n = start; n < start + 100; ++n)); do
    [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: a test that closes its last connection and opens another
    # must not find the server in the middle of a reset.
    # Its output goes nowhere: a server that outlived this script must not
    # hold the test runner's pipe open.
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    server=$!

    # Ours once its lock file names it and its socket is there; another run
    # may have taken the number in the meantime, and then ours gives up.
    owned=
    for _ in $(seq 250); do
        kill -0 "$server" 2>/dev/null || break
        if [ -S "/tmp/.X11-unix/X$n" ] && [ "$(tr -d '[:space:]' <"/tmp/.X$n-lock" 2>/dev/null)" = "$server" ]; then
            owned=1
            break
        fi
        sleep 0.02
    done

    if [ -n "$owned" ]; then
        export DISPLAY=":$n"

        # In the background, so that a runner's timeout signal reaches the
        # test and the server still goes with this script.
        "$@" &
        child=$!
        trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
        status=0
        wait "$child" || status=$?
        if kill -0 "$child" 2>/dev/null; then
            wait "$child" || status=$?
        fi
        exit "$status"
    fi

    wait "$server" 2>/dev/null || true
    server=
done

echo "with-display: no free display for Xvfb" >&2
exit 1
