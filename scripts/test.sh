#!/usr/bin/env bash
# Builds everything and runs every test: the test suite (with the DOSBox runs of
# SLINGER.COM), the same suite under AddressSanitizer and UBSan, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $SLINGER_BUILD_PACKAGES $SLINGER_TEST_PACKAGES
jobs=$(nproc)
fuzz_seconds=${SLINGER_FUZZ_SECONDS:-20}

echo "== build and test"
# Both options on: run.sh may have left them off in the same build folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGER_TESTS=ON -DSLINGER_DOS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSLINGER_SANITIZE=ON -DSLINGER_DOS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE dos

if [ -f fuzz/CMakeLists.txt ]; then
    echo "== fuzz (${fuzz_seconds}s a target)"
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGER_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz -j "$jobs"
    scripts/fuzz.sh build-fuzz "$fuzz_seconds"
fi
echo "== all tests passed"
