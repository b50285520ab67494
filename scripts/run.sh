#!/usr/bin/env bash
# Builds slingerpotvast and runs it on its built-in demo machine. Needs only the build
# packages: the tests and SLINGER.COM are left out of this build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $SLINGER_BUILD_PACKAGES
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGER_TESTS=OFF -DSLINGER_DOS=OFF >/dev/null
# All of this build: the program and its gzipped man page, for cmake --install.
cmake --build build -j "$(nproc)" >/dev/null
# The terminal front end needs a UTF-8 locale; C.UTF-8 is on every Debian machine.
export LANG="${LANG:-C.UTF-8}"
exec build/slingerpotvast "$@"
