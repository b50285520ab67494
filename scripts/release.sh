#!/usr/bin/env bash
# Builds the releases into dist/ (SLINGER_DIST to put them elsewhere):
#   slingerpotvast_VERSION_ARCH.deb  the Debian package (CPack): program, man page, SLINGER.COM
#   SLINGER.ZIP                      the FreeDOS package: APPINFO/, BIN/, DOC/SLINGER/, SOURCE/SLINGER/
#   slinger-VERSION.img              a 1.44 MB FAT12 floppy (not bootable): SLINGER.COM, LEESMIJ.TXT
#   SHA256SUMS
# The build goes to build-release (SLINGER_RELEASE_BUILD), made with Debian's hardening flags.
# Timestamps come from the last commit (SOURCE_DATE_EPOCH), so a clean tree gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# From the test list, what a release needs: SLINGER.COM, dpkg-shlibdeps and file for CPack,
# mtools and zip.
ensure_packages $SLINGER_BUILD_PACKAGES libc6-dev-i386 dpkg-dev file mtools zip

dist=${SLINGER_DIST:-dist}
build=${SLINGER_RELEASE_BUILD:-build-release}
git rev-parse --git-dir >/dev/null 2>&1 || { echo "release.sh: needs a git checkout (the source archive is git's)" >&2; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
# The sources as built: tracked files with any uncommitted changes.
source_tree=HEAD
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    # A commit object outside any branch; the identity only names that object.
    source_tree=$(git -c user.name=release.sh -c user.email=release.sh@localhost stash create)
    echo "release.sh: the tree has uncommitted changes; the source archive holds them" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/slinger-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== build ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSLINGER_TESTS=OFF -DSLINGER_DOS=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
version=$(cat "$build/packaging/version")
com=$build/SLINGER.COM

mkdir -p "$dist"
rm -f "$dist"/slingerpotvast_*.deb "$dist/SLINGER.ZIP" "$dist"/slinger-*.img "$dist/SHA256SUMS"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(basename "$work"/deb/slingerpotvast_"$version"_*.deb)
mv "$work/deb/$deb" "$dist/"

# DOS text: code page 437, CR LF.
dos_text() { iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/' >"$2"; }

echo "== FreeDOS package"
pkg=$work/zip
mkdir -p "$pkg/APPINFO" "$pkg/BIN" "$pkg/DOC/SLINGER" "$pkg/SOURCE/SLINGER"
cp "$build/packaging/SLINGER.LSM" "$pkg/APPINFO/"
cp "$com" "$pkg/BIN/SLINGER.COM"
dos_text "$build/packaging/leesmij.txt" "$pkg/DOC/SLINGER/LEESMIJ.TXT"
dos_text LICENSE "$pkg/DOC/SLINGER/LICENSE.TXT"
# Long file names inside: a nested archive keeps the package itself within 8.3 names.
git archive --format=zip -9 --prefix=slingerpotvast-"$version"/ -o "$pkg/SOURCE/SLINGER/SOURCES.ZIP" "$source_tree"
find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$pkg" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$work/SLINGER.ZIP" -@)
mv "$work/SLINGER.ZIP" "$dist/"

echo "== floppy image"
img=slinger-$version.img
# A fixed serial number; mtools takes the file times with -m.
mformat -C -i "$work/$img" -f 1440 -v SLINGER -N 51A6E000 ::
TZ=UTC mcopy -m -i "$work/$img" "$pkg/BIN/SLINGER.COM" "$pkg/DOC/SLINGER/LEESMIJ.TXT" ::
mv "$work/$img" "$dist/"

(cd "$dist" && sha256sum "$deb" SLINGER.ZIP "$img" >SHA256SUMS)
echo "== in $dist:"
(cd "$dist" && ls -l "$deb" SLINGER.ZIP "$img" SHA256SUMS)
