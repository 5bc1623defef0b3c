#!/usr/bin/env bash
# Makes the user manual's pictures (docs/images/*.png) from the running program on a generated demo shop,
# at 1366x768 in a virtual display with a window manager, so the manual shows the windows as they are.
#   tools/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
VARNEL_DOC_PACKAGES=(openbox)
varnel_install_packages VARNEL_PACKAGES VARNEL_DOC_PACKAGES
varnel_build varnel-screens varnel-gen varnel_runtime

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same shop every time (a fixed seed), its newest orders today, as the lists open on recent days.
"$root/build/varnel-gen" --small --seed 7 --end-date "$(date +%F)" "$work/data/DB.db" >/dev/null
mkdir -p docs/images
xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    LANG=C.UTF-8 "$1/build/varnel-screens" --data "$2/data" --out "$1/docs/images"
' _ "$root" "$work"
