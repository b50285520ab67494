#!/usr/bin/env python3
"""The Debian package installed as a user installs it, run from where it landed, removed again.

    install_deb.py DIST_DIR VERSION
"""
import os
import subprocess

from dist import check, run_check, skip

PACKAGE = "slingerpotvast"
BINARY = "/usr/bin/slingerpotvast"
MAN_PAGE = "/usr/share/man/man1/slingerpotvast.1.gz"
COM_FILE = "/usr/share/slingerpotvast/SLINGER.COM"
OVERVIEW_LINE = "In het geheugen zijn de volgende toepassingsprogramma's aanwezig:"
LOCK_WAIT = "600"


def installed():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return done.stdout.endswith(" installed")


def apt(*arguments):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    done = subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=" + LOCK_WAIT, *arguments],
                          capture_output=True, text=True, env=env)
    check(done.returncode == 0, "apt-get %s failed:\n%s%s" % (" ".join(arguments), done.stdout, done.stderr))


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, LANG="C.UTF-8"))


def install_and_remove(dist):
    if os.geteuid() != 0:
        skip("installing the .deb needs root")
    if installed():
        skip("%s is already installed here; leaving it alone" % PACKAGE)
    apt("install", "--no-install-recommends", os.path.abspath(dist.deb))
    try:
        listed = run("dpkg", "-L", PACKAGE).stdout.split()
        for path in (BINARY, MAN_PAGE, COM_FILE):
            check(path in listed, "%s not installed by the package" % path)
        version = run(BINARY, "--version")
        check(version.returncode == 0 and version.stdout.strip() == "slingerpotvast " + dist.version,
              "%s --version: %r %r" % (BINARY, version.stdout, version.stderr))
        screens = run(BINARY, "--machine", "demo", "--keys", "Space", "--screens")
        check(screens.returncode == 0 and OVERVIEW_LINE in screens.stdout,
              "the installed program did not show the overview: %s" % screens.stderr)
        page = run("man", "-w", PACKAGE)
        check(page.returncode == 0 and page.stdout.strip() == MAN_PAGE,
              "man -w %s: %r %r" % (PACKAGE, page.stdout, page.stderr))
    finally:
        apt("purge", PACKAGE)
    check(not installed() and not os.path.exists(BINARY) and not os.path.exists(COM_FILE),
          "removing the package left it behind")


if __name__ == "__main__":
    run_check(install_and_remove)
