#!/usr/bin/env bash
# Builds slingerpotvast and runs it on its built-in demo machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target slingerpotvast >/dev/null
exec build/slingerpotvast "$@"
