#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the host need.
# As root it installs what is missing; otherwise it names what to install.
#   bash scripts/setup.sh           the x86-64 build
#   bash scripts/setup.sh --i386    also the 32-bit x86 build (multiarch packages)
#   bash scripts/setup.sh --fuzz    also clang and its libFuzzer runtime
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libx11-dev libxtst-dev
    libsndfile1-dev
    googletest libgtest-dev libbenchmark-dev
    clang-format
    xvfb fonts-texgyre
    zam-plugins
)

if [ "${1:-}" = "--i386" ]; then
    packages+=(g++-multilib libfreetype-dev:i386 libpng-dev:i386 libjpeg-dev:i386 zlib1g-dev:i386
               libx11-dev:i386 libxtst-dev:i386 libsndfile1-dev:i386 libgtest-dev:i386)
fi

[ "${1:-}" = "--fuzz" ] && packages+=(clang-14 libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ "${1:-}" = "--i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Missing Debian packages; install them with:" >&2
    [ "${1:-}" = "--i386" ] && echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
