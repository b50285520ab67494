#!/usr/bin/env bash
# Runs every fuzz-* target of a fuzz build for a bounded time from its seed corpus.
#   scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]     (default 20)
# Fails when a target crashes, hangs (libFuzzer's -timeout), leaks, reports a sanitizer
# error or a broken property, and names the target and the input that did it. New inputs
# go to a scratch corpus, never into the committed seeds; the run needs no network.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]}
seconds=${2:-20}
per_input_timeout=${SLINGER_FUZZ_TIMEOUT:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/slinger-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
targets=()
for f in "$build"/fuzz-*; do [ -f "$f" ] && [ -x "$f" ] && targets+=("$f"); done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz.sh: no fuzz-* targets in $build (configure with -DSLINGER_FUZZ=ON and clang)" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for target in "${targets[@]}"; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds=fuzz/${name#fuzz-}
    if [ ! -d "$seeds" ]; then
        echo "fuzz.sh: $name has no seed corpus in $seeds" >&2
        failed+=("$name (no seeds)")
        continue
    fi
    corpus=$work/$name
    artifacts=$work/$name-artifacts
    mkdir -p "$corpus" "$artifacts"
    log=$work/$name.log
    printf '%-14s %3ss from %s ... ' "$name" "$seconds" "$seeds"
    # Seeds first (any failure there is a regression), then the bounded run.
    "$target" -max_total_time="$seconds" -timeout="$per_input_timeout" -rss_limit_mb=2048 \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds" >"$log" 2>&1
    status=$?
    # A sanitizer or a property may report and still leave a zero status in odd setups.
    if [ $status -eq 0 ] && grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|property failed' "$log"; then
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [ $status -eq 0 ]; then
        echo "ok (${runs:-?} runs)"
        continue
    fi
    echo "FAILED (status $status)"
    failed+=("$name")
    echo "---- $name: the report"
    grep -E -A25 'ERROR:|runtime error:|property failed|==[0-9]+== ?ERROR|deadly signal|Timeout|timeout' "$log" | head -60
    for input in "$artifacts"/*; do
        [ -f "$input" ] || continue
        keep=$build/fuzz-failures/$name-$(basename "$input")
        mkdir -p "$build/fuzz-failures"
        cp "$input" "$keep"
        echo "---- $name: input kept as $keep ($(stat -c %s "$input") bytes); replay with: $target $keep"
    done
    echo "---- $name: end of log"
    tail -5 "$log"
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz.sh: all ${#targets[@]} targets ran ${seconds}s without a finding"
