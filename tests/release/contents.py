#!/usr/bin/env python3
"""What each release artefact holds: names, version, layout, encodings, checksums.

    contents.py DIST_DIR VERSION SLINGER.COM
"""
import gzip
import tarfile
import hashlib
import io
import os
import re
import subprocess
import zipfile

from dist import ZIP_NAME, SUMS_NAME, check, run_check

FLOPPY_BYTES = 1474560
ZIP_FILES = {"APPINFO/SLINGER.LSM", "BIN/SLINGER.COM", "DOC/SLINGER/LEESMIJ.TXT",
             "DOC/SLINGER/LICENSE.TXT", "SOURCE/SLINGER/SOURCES.ZIP"}
IMAGE_FILES = {"SLINGER.COM", "LEESMIJ.TXT"}
LSM_FIELDS = ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Primary-site", "Platforms", "Copying-policy")
DEB_FILES = {"./usr/bin/slingerpotvast", "./usr/share/man/man1/slingerpotvast.1.gz",
             "./usr/share/slingerpotvast/SLINGER.COM", "./usr/share/doc/slingerpotvast/copyright",
             "./usr/share/doc/slingerpotvast/changelog.gz"}
# Sections the read-me must have, so a DOS user learns what the program needs and leaves out.
LEESMIJ_SECTIONS = ("WAT HET DOET", "TOETSEN", "WAT HET TOONT", "WAT HET WEGLAAT")
DOS_LINE = 80


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check_sums(dist):
    with open(dist.path(SUMS_NAME)) as f:
        listed = dict(reversed(line.split()) for line in f if line.strip())
    check(sorted(listed) == sorted(dist.artefacts), "SHA256SUMS lists %s" % sorted(listed))
    for name, digest in listed.items():
        check(sha256(dist.path(name)) == digest, "%s does not match SHA256SUMS" % name)


def check_dos_text(data, what):
    """Code page 437 with CR LF: no bare LF, no UTF-8 multi-byte sequences, lines fit 80 columns."""
    check(data.endswith(b"\r\n"), "%s does not end with CR LF" % what)
    lines = data.split(b"\r\n")[:-1]
    check(all(b"\n" not in line and b"\r" not in line for line in lines), "%s has a bare LF or CR" % what)
    check(all(len(line) < DOS_LINE for line in lines), "%s has lines wider than 79 columns" % what)
    try:
        data.decode("utf-8")
        utf8 = any(b > 0x7F for b in data)
    except UnicodeDecodeError:
        utf8 = False
    check(not utf8, "%s is UTF-8, not code page 437" % what)
    return data.decode("cp437")


def check_zip(dist, com):
    with zipfile.ZipFile(dist.zip) as z:
        names = {i.filename for i in z.infolist()}
        check(names == ZIP_FILES, "%s holds %s" % (ZIP_NAME, sorted(names)))
        check(all(re.fullmatch(r"[A-Z0-9_]{1,8}(\.[A-Z0-9]{1,3})?", part)
                  for name in names for part in name.split("/")), "a name in %s is not 8.3" % ZIP_NAME)
        check(z.read("BIN/SLINGER.COM") == com, "BIN/SLINGER.COM is not the built SLINGER.COM")
        lsm = z.read("APPINFO/SLINGER.LSM")
        readme = z.read("DOC/SLINGER/LEESMIJ.TXT")
        check_dos_text(z.read("DOC/SLINGER/LICENSE.TXT"), "LICENSE.TXT")
        with zipfile.ZipFile(io.BytesIO(z.read("SOURCE/SLINGER/SOURCES.ZIP"))) as sources:
            top = "slingerpotvast-%s/" % dist.version
            check({top + "CMakeLists.txt", top + "LICENSE", top + "scripts/release.sh"}
                  <= set(sources.namelist()), "SOURCES.ZIP lacks the build files")
    text = check_dos_text(lsm, "SLINGER.LSM")
    lines = text.split("\r\n")
    check(lines[0] == "Begin3" and lines[-2] == "End", "SLINGER.LSM is not Begin3 ... End")
    fields = dict(line.split(":", 1) for line in lines[1:-2])
    fields = {k.strip(): v.strip() for k, v in fields.items()}
    missing = [f for f in LSM_FIELDS if f not in fields]
    check(not missing, "SLINGER.LSM lacks %s" % missing)
    check(fields["Version"] == dist.version, "SLINGER.LSM says version %s" % fields["Version"])
    check(re.fullmatch(r"\d{4}-\d\d-\d\d", fields["Entered-date"]), "Entered-date %s" % fields["Entered-date"])
    for field in ("Title", "Description", "Keywords", "Author", "Platforms", "Copying-policy"):
        check(fields[field], "SLINGER.LSM: %s is empty" % field)
    words = check_dos_text(readme, "LEESMIJ.TXT")
    for section in LEESMIJ_SECTIONS:
        check(section in words, "LEESMIJ.TXT lacks %s" % section)
    check("386" in words and dist.version in words, "LEESMIJ.TXT names neither the 386 nor the version")
    return readme


def check_image(dist, com, readme):
    check(os.path.getsize(dist.image) == FLOPPY_BYTES, "%s is not 1.44 MB" % dist.image_name)
    with open(dist.image, "rb") as f:
        boot = f.read(512)
    check(boot[0x36:0x3E] == b"FAT12   ", "%s is not FAT12" % dist.image_name)
    listing = subprocess.run(["mdir", "-b", "-i", dist.image, "::"], capture_output=True, text=True,
                             env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    check(listing.returncode == 0, "mdir: " + listing.stderr)
    names = {line.strip().split("/")[-1] for line in listing.stdout.splitlines() if line.strip()}
    check(names == IMAGE_FILES, "%s holds %s" % (dist.image_name, sorted(names)))
    for name, data in (("SLINGER.COM", com), ("LEESMIJ.TXT", readme)):
        held = subprocess.run(["mtype", "-i", dist.image, "::" + name], capture_output=True).stdout
        check(held == data, "%s on the image is not the released one" % name)


def check_deb(dist, com):
    def field(name):
        return subprocess.run(["dpkg-deb", "-f", dist.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()
    check(field("Version") == dist.version, "the package's version is %s" % field("Version"))
    check(field("Package") == "slingerpotvast", "the package is named %s" % field("Package"))
    check("libc6" in field("Depends"), "Depends not worked out from the binary: %r" % field("Depends"))
    check(field("Description"), "no description")
    listing = subprocess.run(["dpkg-deb", "-c", dist.deb], capture_output=True, text=True, check=True).stdout
    files = {line.split()[-1] for line in listing.splitlines()}
    check(DEB_FILES <= files, "the package lacks %s" % sorted(DEB_FILES - files))
    tree = subprocess.run(["dpkg-deb", "--fsys-tarfile", dist.deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tree)) as tar:
        check(tar.extractfile("./usr/share/slingerpotvast/SLINGER.COM").read() == com,
              "the package's SLINGER.COM is not the built one")
        page = gzip.decompress(tar.extractfile("./usr/share/man/man1/slingerpotvast.1.gz").read()).decode()
        changes = gzip.decompress(tar.extractfile("./usr/share/doc/slingerpotvast/changelog.gz").read()).decode()
    heading = next(line for line in page.splitlines() if line.startswith(".TH"))
    check('"slingerpotvast %s"' % dist.version in heading, "the man page says %s" % heading)
    check(changes.startswith("slingerpotvast (%s) " % dist.version), "the changelog starts %r" % changes[:40])


def contents(dist, com_path):
    with open(com_path, "rb") as f:
        com = f.read()
    check_sums(dist)
    readme = check_zip(dist, com)
    check_image(dist, com, readme)
    check_deb(dist, com)


if __name__ == "__main__":
    run_check(contents)
