#!/usr/bin/env python3
"""What --map adds to --json, whole process, on memory dumps:

    bench/map_time.py SLINGERPOTVAST IMAGE... [--runs N]

For each image: the median wall time of N runs (default 60) of `--json --image IMAGE`
and of `--json --map FILE --image IMAGE`, run in turn so both see the same machine, and
the difference. A figure, never a test: it varies with the machine.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("images", nargs="+")
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="slinger-map-bench-") as folder:
        svg = os.path.join(folder, "map.svg")
        for image in args.images:
            json_only = [args.program, "--json", "--image", image]
            with_map = [args.program, "--json", "--map", svg, "--image", image]
            plain, mapped = [], []
            for _ in range(args.runs):
                plain.append(timed(json_only))
                mapped.append(timed(with_map))
            a, b = statistics.median(plain), statistics.median(mapped)
            print("  %-28s --json %6.2f ms, --json --map %6.2f ms: --map adds %5.2f ms (median of %d; map %d bytes)"
                  % (os.path.basename(image) + " (%d KB)" % (os.path.getsize(image) // 1024), a * 1000, b * 1000,
                     (b - a) * 1000, args.runs, os.path.getsize(svg)))


if __name__ == "__main__":
    main()
