# Debian packages the project builds and tests with; sourced by the other scripts.
# libclang-rt-dev holds libFuzzer and the sanitizer runtimes: clang only recommends it.
SLINGER_PACKAGES="cmake make g++ pkg-config python3 libgtest-dev libncurses-dev libvterm-dev \
tmux dosbox nasm libc6-dev-i386 clang libclang-rt-dev libbenchmark-dev valgrind man-db nlohmann-json3-dev"

# Installs what is missing when root; otherwise prints the line to run.
ensure_packages() {
    local missing=()
    for p in $SLINGER_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
