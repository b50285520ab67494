# Debian packages the project needs; sourced by the other scripts.
# Building and running slingerpotvast needs only the first list (nlohmann-json3-dev: --json;
# zlib1g-dev: gzip-compressed images).
SLINGER_BUILD_PACKAGES="cmake make g++ pkg-config libncurses-dev nlohmann-json3-dev zlib1g-dev"
# SLINGER.COM (libc6-dev-i386: g++ -m16 needs its 32-bit headers), the tests, the fuzz
# targets (libclang-rt-dev holds libFuzzer and the sanitizer runtimes: clang only recommends
# it), the benchmarks, the DOS suites, the release artefacts and their checks, and the
# --map pictures rendered as a viewer would (librsvg2-bin: rsvg-convert).
SLINGER_TEST_PACKAGES="python3 libgtest-dev libvterm-dev tmux dosbox nasm libc6-dev-i386 \
clang libclang-rt-dev libbenchmark-dev valgrind man-db qemu-system-x86 mtools \
dpkg-dev file zip unzip lintian netpbm librsvg2-bin"

# Seconds to wait for another apt-get or dpkg to let go of its lock.
SLINGER_APT_LOCK_WAIT=${SLINGER_APT_LOCK_WAIT:-600}

# apt-get update does not wait for the lists lock (only dpkg's lock has a timeout option).
_slinger_apt_update() {
    local waited=0 log
    log=$(mktemp)
    until apt-get update -qq >"$log" 2>&1; do
        if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$SLINGER_APT_LOCK_WAIT" ]; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        [ "$waited" -eq 0 ] && echo "Waiting for another package manager to finish..." >&2
        sleep 5
        waited=$((waited + 5))
    done
    rm -f "$log"
}

# ensure_packages [PACKAGE...]: installs what is missing of the given packages (both lists
# when none are given) when root; otherwise prints the line to run.
ensure_packages() {
    local wanted=("$@") missing=()
    [ ${#wanted[@]} -eq 0 ] && read -r -a wanted <<<"$SLINGER_BUILD_PACKAGES $SLINGER_TEST_PACKAGES"
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        _slinger_apt_update &&
            apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$SLINGER_APT_LOCK_WAIT" \
                "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
