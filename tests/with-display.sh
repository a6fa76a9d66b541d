#!/usr/bin/env bash
# Runs a command under a private X server, so that GUI tests need no display of
# their own and never draw on the user's. Without Xvfb it falls back to the
# caller's DISPLAY.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    [ -n "${DISPLAY:-}" ] || { echo "with-display: neither Xvfb nor DISPLAY" >&2; exit 1; }
    exec "$@"
fi

number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number"' EXIT

for _ in $(seq 200); do
    [ -s "$number" ] && break
    kill -0 "$server" 2>/dev/null || { echo "with-display: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$number" ] || { echo "with-display: Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(tr -d '[:space:]' <"$number")"
"$@"
