#!/usr/bin/env python3
"""Configuring for running only (SLINGER_TESTS=OFF, as scripts/run.sh does) must not look for
anything only the tests, the benchmarks or SLINGER.COM need, so the build packages suffice.

    run_only.py SOURCE_DIR WORK_DIR
"""
import os
import re
import shutil
import subprocess
import sys

# Cache entries that a lookup of a test-only dependency leaves behind.
TEST_ONLY = re.compile(r"^(GTest_DIR|benchmark_DIR|VTERM_[A-Z_]*|NASM|DOSBOX|Python3_EXECUTABLE)[:=]", re.M)


def main():
    source, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    done = subprocess.run(["cmake", "-S", source, "-B", work, "-DSLINGER_TESTS=OFF", "-DSLINGER_DOS=OFF",
                           "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                           "-Wno-dev"], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("configuring for running only failed:\n" + done.stdout + done.stderr)
    with open(os.path.join(work, "CMakeCache.txt")) as f:
        found = TEST_ONLY.findall(f.read())
    if found:
        sys.exit("configuring for running only looked for test-only dependencies: " + ", ".join(found))
    shutil.rmtree(work, ignore_errors=True)
    print("configured without test-only dependencies")


if __name__ == "__main__":
    main()
