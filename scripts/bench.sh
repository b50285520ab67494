#!/usr/bin/env bash
# Builds the benchmarks and prints the figures:
#   scripts/bench.sh [BUILD_DIR]          (default build-bench)
# - overview redraw and detail screen on the simulated PC: time (Google Benchmark) and
#   instructions per cell written (callgrind, repeatable), against the floor of one store a cell;
# - the scan of a 100-block chain and of the demo machine;
# - slingerpotvast --list on a 1 MB image, whole process, against cat of the same file;
# - what --map adds to --json on that image (bench/map_time.py);
# - SLINGER.COM's size and its own row in its own overview (DOSBox);
# - the DOS screens' times at DOSBox cycles=fixed 300 against the floor (bench/dos_screen_times.py);
# - boot to overview on each real DOS kernel whose kit is here (QEMU);
# - reading and translating a QEMU core of a paging CPU (kits freedos and jemm).
# - --qmp on a running FreeDOS in QEMU: how long the guest is stopped, the whole --list run.
# Figures vary with the machine; instruction counts do not.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages
build=${1:-build-bench}
jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/slinger-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(bench-slinger bench-count bench-write-image slingerpotvast)
dos=no
if grep -q '^SLINGER_DOS:BOOL=ON' "$build/CMakeCache.txt" && command -v dosbox >/dev/null; then
    targets+=(slinger_com dos_tools)
    dos=yes
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

echo "== time (Google Benchmark, median of 5)"
"$build/bench/bench-slinger" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$work/time.json" --benchmark_out_format=json >/dev/null

echo "== instructions (callgrind)"
repeats=100
for step in overview detail scan100 scandemo; do
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg.$step" \
        "$build/bench/bench-count" "$step" "$repeats" >"$work/cells.$step" 2>/dev/null
done

echo "== --list on a 1 MB image against cat"
"$build/bench/bench-write-image" "$work/demo-1mb.img"

python3 - "$work" "$build" "$repeats" "$dos" <<'EOF'
import glob, json, os, re, statistics, subprocess, sys, time

work, build, repeats, dos = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "yes"

times = {}
for b in json.load(open(os.path.join(work, "time.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        times[b["run_name"]] = b

def instructions(step):
    # The dump made at the end of the measured loop holds exactly its instructions.
    for path in sorted(glob.glob(os.path.join(work, "cg.%s*" % step))):
        text = open(path).read()
        if "Client Request: measured" in text:
            return int(re.search(r"^totals: (\d+)", text, re.M).group(1)) / repeats
    raise SystemExit("no callgrind dump for " + step)

def cells(step):
    return int(open(os.path.join(work, "cells." + step)).read().split()[3]) / repeats

def micro(name):
    b = times[name]
    return b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print()
print("Host: %s; build type RelWithDebInfo" % cpu)
print("Screens on the simulated PC (per draw; floor: one store per cell written)")
for name, step in (("OverviewRedraw", "overview"), ("DetailDraw", "detail")):
    n, c = instructions(step), cells(step)
    print("  %-24s %7.2f us  %5d cells  %5.2f ns/cell  %6d instructions  %5.1f instructions/cell = %.1fx the floor"
          % ({"overview": "overview redraw", "detail": "detail screen (NC.EXE)"}[step],
             micro(name), c, micro(name) * 1000 / c, n, n / c, n / c))
print("Scan")
for name, step, what in (("ScanHundredBlocks", "scan100", "100-block chain"), ("ScanDemo", "scandemo", "demo machine")):
    print("  %-24s %7.2f us  %8d instructions" % (what, micro(name), instructions(step)))
print("  %-24s %7.2f us  (the walks beside the scan and the SVG)" % ("--map of the demo", micro("MapOfTheDemo")))

def median_run(command, runs=40):
    spent = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        spent.append(time.perf_counter() - start)
    return statistics.median(spent)

image = os.path.join(work, "demo-1mb.img")
listing = median_run([os.path.join(build, "slingerpotvast"), "--image", image, "--list"])
cat = median_run(["cat", image])  # stdout is /dev/null, as for the listing
start_up = median_run([os.path.join(build, "slingerpotvast"), "--version"])
print("Whole process, 1 MB image (median of 40 runs)")
print("  %-24s %7.2f ms" % ("slingerpotvast --list", listing * 1000))
print("  %-24s %7.2f ms" % ("cat FILE > /dev/null", cat * 1000))
print("  %-24s %7.2f" % ("ratio", listing / cat))
print("  %-24s %7.2f ms  (start-up and dynamic linking alone)" % ("slingerpotvast --version", start_up * 1000))
print("What --map adds to --json, whole process (bench/map_time.py)")
sys.stdout.flush()
subprocess.run([sys.executable, "bench/map_time.py", os.path.join(build, "slingerpotvast"), image], check=True)

if dos:
    com = os.path.join(build, "SLINGER.COM")
    own = subprocess.run([sys.executable, "bench/dos_own_row.py", "--tools", os.path.join(build, "tests", "dos", "tools"),
                          "--com", com], capture_output=True, text=True)
    print("DOS program")
    print("  %-24s %7d bytes" % ("SLINGER.COM", os.path.getsize(com)))
    if own.returncode == 0:
        print("  %-24s %7s bytes" % ("its own row (DOSBox)", own.stdout.strip()))
    else:
        print("  its own row: not measured: " + (own.stderr.strip() or own.stdout.strip()))
    stack = subprocess.run([sys.executable, "bench/dos_stack_depth.py", "--tools",
                            os.path.join(build, "tests", "dos", "tools"), "--com", com, "--elf",
                            os.path.join(build, "src", "platform", "dos", "slinger.elf")],
                           capture_output=True, text=True)
    print("  %-24s %s" % ("its stack (DOSBox)", (stack.stdout or stack.stderr).strip()))
    times = subprocess.run([sys.executable, "bench/dos_screen_times.py", "--tools",
                            os.path.join(build, "tests", "dos", "tools"), "--com", com],
                           capture_output=True, text=True)
    print("Screen times on a slow PC (DOSBox)")
    print((times.stdout or times.stderr).strip())
else:
    print("DOS program: not built here (SLINGER_DOS off or no dosbox)")
EOF

if [ "$dos" = yes ] && command -v qemu-system-i386 >/dev/null; then
    echo "== real DOS in QEMU: boot to overview (kits: tests/dos/realdos.py)"
    python3 bench/realdos_boot.py --tools "$build/tests/dos/tools" --com "$build/SLINGER.COM" --runs 7
fi

if command -v qemu-system-i386 >/dev/null; then
    echo "== a QEMU core of a paging CPU (FreeDOS + JEMMEX, 32 MB), translated through CR3"
    python3 bench/translate_core.py --tools "$build/tests/dos/tools" --host "$build/slingerpotvast"
fi

if [ "$dos" = yes ] && command -v qemu-system-i386 >/dev/null; then
    echo "== --qmp on a running FreeDOS: the guest's stop for one snapshot, --list against --image"
    python3 bench/qmp_snapshot.py --tools "$build/tests/dos/tools" --host "$build/slingerpotvast" --runs 30
fi
