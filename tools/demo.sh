#!/usr/bin/env bash
# Builds the program and starts it on a generated demo shop, in build/demo/ beside its own copy of the
# program: the shop's real Data/DB.db is never touched. A second run reuses the demo shop.
#   tools/demo.sh          a small shop: 20,000 orders over about three months
#   tools/demo.sh --full   the full size: 1,000,000 orders, 99,000 customers (a few minutes to generate)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
varnel_install_packages
varnel_build

demo="$root/build/demo"
size=(--small)
if [ "${1:-}" = "--full" ]; then
    demo="$root/build/demo-full"
    size=()
fi
mkdir -p "$demo"
cp "$root/build/varnel" "$demo/"
cp -r "$root/build/Rep" "$root/build/Skin" "$root/build/Dev" "$demo/"
if [ ! -f "$demo/Data/DB.db" ]; then
    "$root/build/varnel-gen" "${size[@]}" "$demo/Data/DB.db"
fi
echo "Sign in as 老板 (or 前台小王, 技师老张, ...) with the password 8888."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting in a virtual one (xvfb-run); set DISPLAY to see the window."
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$demo/varnel"
fi
exec "$demo/varnel"
