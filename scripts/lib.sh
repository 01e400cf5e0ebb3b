# Shared by the scripts: the project root, and installing Debian packages only when missing.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# need_packages pkg...: installs the packages that are not installed yet (apt-get update once).
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "== installing: ${missing[*]}"
    if [ -z "${QLXQ_APT_UPDATED:-}" ]; then
        $sudo apt-get update -qq
        export QLXQ_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

NATIVE_PACKAGES=(g++ cmake make googletest libgtest-dev libbenchmark-dev pkg-config python3)

# configure_build DIR [cmake args...]: configures DIR once, then builds it.
configure_build() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# The Windows build: the cross compiler, Wine, and what the window tests need to draw (a virtual
# display and the fonts with Chinese).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth
                  fonts-wqy-microhei fonts-wine)

# wine_prefix_path: the build's own Wine prefix (never the user's ~/.wine).
wine_prefix_path() {
    echo "${QLXQ_WINEPREFIX:-$ROOT/build/wineprefix}"
}

# wine_environment: exports what every Wine run of ours uses.
wine_environment() {
    export WINEPREFIX="$(wine_prefix_path)"
    export WINEDEBUG="${QLXQ_WINEDEBUG:--all}"
    export WINEARCH=win64
    # Wine takes its code page from the locale: C.UTF-8 gives ANSI code page 1252.
    export LANG="${QLXQ_WINE_LANG:-C.UTF-8}"
    unset LC_ALL
}
