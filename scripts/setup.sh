#!/usr/bin/env bash
# Installs the Debian packages the program needs, when any is missing. Sourced by run.sh and test.sh.
set -euo pipefail

# What building and running the program needs: the compiler, Qt with its SQLite and PostgreSQL client
# drivers, the libraries it links and the Chinese font. No database server: that is the server's
# (tools/server-setup.sh).
VARNEL_PACKAGES=(
    cmake g++ ninja-build ccache
    qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
    fonts-wqy-microhei xvfb xauth libsqlite3-dev libicu-dev libsodium-dev
    libqt6sql6-psql postgresql-client
    qt6-charts-dev libqt6opengl6-dev libxlsxwriter-dev libminizip-dev libfontconfig-dev libqrencode-dev
    rime-data-pinyin-simp fonts-babelstone-han
    qt6-httpserver-dev qt6-websockets-dev
)
# And what the tests and the benchmark need besides: a PostgreSQL server for throwaway clusters, PDF
# tools, Google Benchmark, dpkg-deb for the package, a barcode reader (zbarimg) that checks what we print,
# openssl for the certificates of the TLS test's server, and the browser (with its WebDriver) the phone pages
# are tested in.
VARNEL_TEST_PACKAGES=(
    poppler-utils libbenchmark-dev postgresql dpkg-dev file zbar-tools openssl chromium chromium-driver
)

# The packages of the lists named (VARNEL_PACKAGES by default) that are not installed.
varnel_missing_packages() {
    local missing=() lists=("$@") all=()
    [ ${#lists[@]} -eq 0 ] && lists=(VARNEL_PACKAGES)
    for l in "${lists[@]}"; do
        local -n list=$l
        all+=("${list[@]}")
    done
    for p in "${all[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

# Installs what is missing of the lists named (VARNEL_PACKAGES by default).
varnel_install_packages() {
    local missing
    missing=$(varnel_missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing: $missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    # shellcheck disable=SC2086
    $sudo apt-get install -y -q --no-install-recommends $missing
}

# Configures and builds into build/ (release mode): the targets named, or everything.
varnel_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    if [ $# -gt 0 ]; then
        cmake --build "$root/build" --target "$@"
    else
        cmake --build "$root/build"
    fi
}
