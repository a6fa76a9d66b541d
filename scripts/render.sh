#!/usr/bin/env bash
# Sets up, builds the plug-in and the command-line host, and renders audio
# through the plug-in. Arguments go to the host's render command, for example:
#   bash scripts/render.sh                       built-in signal -> out.wav
#   bash scripts/render.sh in.wav -o out.wav --program "Dense Vocals"
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"
build=${VELDT_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$(nproc)" --target veldt_vst2 veldt-host

args=("$@")
case " ${args[*]} " in
    *" -o "*) ;;
    *) args+=(-o out.wav) ;;
esac
"$build/host/veldt-host" render "$build/Veldt-3K.so" "${args[@]}"
