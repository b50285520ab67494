#!/usr/bin/env bash
# Builds slingerpotvast and runs it on its built-in demo machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target slingerpotvast >/dev/null
# The terminal front end needs a UTF-8 locale; C.UTF-8 is on every Debian machine.
export LANG="${LANG:-C.UTF-8}"
exec build/slingerpotvast "$@"
