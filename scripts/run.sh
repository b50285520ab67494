#!/usr/bin/env bash
# Builds slingerpotvast and runs it on its built-in demo machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target slingerpotvast >/dev/null
# Any locale works; with none set, C.UTF-8 (on every Debian machine) gives the real glyphs.
export LANG="${LANG:-C.UTF-8}"
exec build/slingerpotvast "$@"
