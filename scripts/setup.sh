#!/usr/bin/env bash
# Installs the Debian packages the program needs, when any is missing. Sourced by run.sh and test.sh.
set -euo pipefail

VARNEL_PACKAGES=(
    cmake g++ ninja-build ccache
    qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
    fonts-wqy-microhei xvfb xauth poppler-utils libbenchmark-dev libsqlite3-dev libicu-dev libsodium-dev
    libqt6sql6-psql postgresql
    qt6-charts-dev libqt6opengl6-dev libxlsxwriter-dev libminizip-dev libfontconfig-dev
)

varnel_missing_packages() {
    local missing=()
    for p in "${VARNEL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

varnel_install_packages() {
    local missing
    missing=$(varnel_missing_packages)
    [ -z "$missing" ] && return 0
    echo "Installing: $missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    # shellcheck disable=SC2086
    $sudo apt-get install -y -q --no-install-recommends $missing
}

# Configures and builds into build/ (release mode).
varnel_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build"
}
