#!/usr/bin/env python3
"""lintian on the Debian package: no error and no warning; the tags it prints are shown.

    lintian_check.py DIST_DIR VERSION
"""
import subprocess

from dist import check, run_check

# Tags looked at and accepted, with why (none so far).
ACCEPTED = []


def lintian(dist):
    command = ["lintian", "--fail-on", "error,warning", "--info", "--display-info"]
    if ACCEPTED:
        command += ["--suppress-tags", ",".join(ACCEPTED)]
    done = subprocess.run(command + [dist.deb], capture_output=True, text=True)
    tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
    for line in tags:
        print(line)
    check(done.returncode == 0, "lintian failed (status %d):\n%s%s" % (done.returncode, done.stdout, done.stderr))


if __name__ == "__main__":
    run_check(lintian)
