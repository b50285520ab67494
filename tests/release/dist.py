"""The release artefacts in a dist folder, as scripts/release.sh writes them."""
import os
import subprocess
import sys

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests

ZIP_NAME = "SLINGER.ZIP"
SUMS_NAME = "SHA256SUMS"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


class Dist:
    def __init__(self, folder, version):
        self.folder = folder
        self.version = version
        self.arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                   text=True, check=True).stdout.strip()

    def path(self, name):
        return os.path.join(self.folder, name)

    @property
    def deb_name(self):
        return "slingerpotvast_%s_%s.deb" % (self.version, self.arch)

    @property
    def image_name(self):
        return "slinger-%s.img" % self.version

    @property
    def deb(self):
        return self.path(self.deb_name)

    @property
    def zip(self):
        return self.path(ZIP_NAME)

    @property
    def image(self):
        return self.path(self.image_name)

    @property
    def artefacts(self):
        return [self.deb_name, ZIP_NAME, self.image_name]


def run_check(function):
    """Runs function(dist) for `SCRIPT DIST_DIR VERSION [ARGS...]`, exit 0 or 1 with the reason."""
    folder, version = sys.argv[1], sys.argv[2]
    try:
        function(Dist(folder, version), *sys.argv[3:])
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
    print("ok")
